// The character an edit shows in place of each typed character of a password ("#" in the
// login and unlock dialogs, "*" in the password change), or none to show the text itself.
#pragma once

class QLineEdit;

// Masks edit with ch, or shows its text in the clear when ch is 0. The text itself stays
// as typed.
void SetPasswordChar(QLineEdit& edit, char ch);
