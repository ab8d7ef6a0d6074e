// What the reporting window takes from each area: the reader of its filter row and its filter
// dialog in report mode.
#pragma once

class QWidget;

// Runs the area's filter dialog centred over Window; true on OK. False without running
// anything for an area whose dialog the reporting cannot open.
bool RunReportingFilterForm(int Entity, QWidget* Window);
// The area has a filter dialog the reporting can open.
bool HasReportingFilterForm(int Entity);
