// Runs part of a test under the forms of a locale ("de_DE") and puts the program's forms and
// Qt's default locale back when it ends.
#pragma once

#include <QLocale>

#include <string>

#include "platform/gui/locale_forms.h"

class TScopedLocaleForms {
 public:
  explicit TScopedLocaleForms(const std::string& name) { InstallLocaleForms({name, name, name}); }
  ~TScopedLocaleForms() {
    InstallLocaleForms(saved_names_);
    SetDefaultFormatSettings(saved_);
    QLocale::setDefault(saved_locale_);
  }
  TScopedLocaleForms(const TScopedLocaleForms&) = delete;
  TScopedLocaleForms& operator=(const TScopedLocaleForms&) = delete;

 private:
  const TLocaleNames saved_names_ = InstalledLocaleNames();
  const TFormatSettings saved_ = DefaultFormatSettings();
  const QLocale saved_locale_;
};
