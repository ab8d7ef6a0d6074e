// The form in which the users table (KestrumUsers.Data1) keeps an organizer password: never
// the password itself, but a salted PBKDF2 digest (HMAC-SHA-256) written as
// "pbkdf2-sha256$<iterations>$<salt>$<digest>" with salt and digest in base64. The program
// lock compares a typed password with it; the password change and the database builder
// store new ones through it.
#pragma once

#include <string>

// A digest of password under a fresh random salt.
std::string HashUserPassword(const std::string& password);

// Whether password is the one stored digests. A stored text in any other form (a password
// kept in the clear, an empty text, a damaged digest) matches no password.
bool UserPasswordMatches(const std::string& password, const std::string& stored);
