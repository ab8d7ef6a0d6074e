// Border of a control's window: none, or a single sunken or plain frame around the client
// area. Shared by every control that has a BorderStyle property.
#pragma once

enum class TBorderStyle { bsNone, bsSingle };
