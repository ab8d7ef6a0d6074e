/*
 * Checks a digest by a round trip through hashing and matching, then feeds the match a series of
 * malformed texts, several of them made by damaging one good digest.
 */
#include "organizer/shell/core/user_password.h"

#include <gtest/gtest.h>

namespace {

TEST(UserPasswordTest, DigestMatchesOnlyItsPassword) {
  const std::string stored = HashUserPassword("Winter sun 7");
  EXPECT_EQ(0u, stored.find("pbkdf2-sha256$100000$"));
  EXPECT_EQ(std::string::npos, stored.find("Winter"));
  EXPECT_TRUE(UserPasswordMatches("Winter sun 7", stored));
  for (const char* other : {"winter sun 7", "Winter sun 7 "})
    EXPECT_FALSE(UserPasswordMatches(other, stored)) << other;
  // A fresh salt each time.
  const std::string again = HashUserPassword("Winter sun 7");
  // Cutting at the last '$' leaves the digest out, so it is the salts that must differ.
  EXPECT_NE(stored.substr(0, stored.rfind('$')), again.substr(0, again.rfind('$')));
}

TEST(UserPasswordTest, ClearTextAndDamagedDigestsMatchNothing) {
  const std::string good = HashUserPassword("pw");
  // The scheme is 13 characters, so the search from 14 skips the first '$' and finds the one after
  // the count.
  const std::string salt_and_digest = good.substr(good.find('$', 14));
  // Cutting four characters off the digest's 44 leaves valid base64 of 30 bytes, which fails on
  // length alone.
  for (const std::string& stored :
       {std::string("pw"), std::string(""), std::string("pbkdf2-sha256$100000$$"),
        "pbkdf2-sha1" + good.substr(13), "pbkdf2-sha256$0" + salt_and_digest,
        "pbkdf2-sha256$99999999999" + salt_and_digest, good.substr(0, good.size() - 4),
        good + "$extra", "pbkdf2-sha256$100000$!!!!$" + good.substr(good.rfind('$') + 1)})
    EXPECT_FALSE(UserPasswordMatches("pw", stored)) << stored;
}

}  // namespace
