#pragma once

class QLineEdit;

// Whether a typed "-" is taken, at the start of the text only.
enum class SignedDigits { DigitsOnly, MinusToo };
// Whether stepping passes over 0 (a value that means nothing, such as a counter's step).
enum class ZeroStep { Keep, Skip };

// Lets the edit take only the digits 0 to 9 as typed input. Pasted text, presets and
// the command line can still put other text there, which the readers convert with
// their defaults.
void acceptOnlyDigits(QLineEdit *edit, SignedDigits sign = SignedDigits::DigitsOnly);

// Steps the edit's number by steps, kept within minimum and maximum; text that is no
// number counts as fallback.
void stepNumber(QLineEdit *edit, int steps, int minimum, int maximum, int fallback,
                ZeroStep zero = ZeroStep::Keep);
// Lets the Up and Down keys step the edit's number by 1, as stepNumber does.
void stepWithArrowKeys(QLineEdit *edit, int minimum, int maximum, int fallback,
                       ZeroStep zero = ZeroStep::Keep);
