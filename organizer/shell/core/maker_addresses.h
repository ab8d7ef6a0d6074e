// The maker's addresses the organizer points to: the home page, the support mail and the
// folder of the news on the web site (the news window's default; "NewsAddress" in the
// [Settings] section of Settings.ini replaces it).
#pragma once

inline constexpr const char* kHomePage = "https://kestrum.example.org/";
inline constexpr const char* kSupportMail = "mailto:support@kestrum.example.org";
inline constexpr const char* kDefaultNewsAddress = "https://kestrum.example.org/news/";
