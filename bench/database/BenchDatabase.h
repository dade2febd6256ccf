/*
 * Builds one fixed text of DatabaseLineCount lines for the load benchmarks and the load-once tool
 * to share. Each line is a token from Tokens, a two-word name, a number below 100,000, then "=;",
 * the same name with the line's index, and ";\r\n". The seed 2014 makes the text identical on
 * every run.
 */
#pragma once
// The database the load benchmarks use: 1,000,000 lines of made-up signatures, about 54 MB of
// text, the same every run.
#include <random>
#include <string>

namespace grendix::bench {

inline constexpr int DatabaseLineCount = 1000000;

inline const char* const Tokens[] = {"[programfiles32root]",
                                     "%%appdatafolder%%",
                                     "%%af%%",
                                     "%%localappdatafolder%%",
                                     "%%commonappdatafolder%%",
                                     "%%caf%%",
                                     "%%wt%%",
                                     "%%profilefolder%%",
                                     "%%md%%",
                                     "[win32root]"};
inline const char* const Words[] = {"Search",    "Toolbar", "Bar",    "Deals",  "Coupon",
                                    "Shopper",   "Protect", "Web",    "Helper", "Update",
                                    "Savings",   "Media",   "Player", "Smart",  "Browser",
                                    "Assistant", "Plus",    "Pro",    "Tab",    "Start"};

inline std::string MakeDatabaseText() {
  std::mt19937 random(2014);
  std::string text;
  // Reserving 52 bytes a line ahead avoids repeated regrowth while a million lines are appended.
  text.reserve(52u * DatabaseLineCount);
  for (int i = 0; i < DatabaseLineCount; ++i) {
    // The moduli 20 and 10 match the sizes of Words and Tokens, so resizing a table means changing
    // them too.
    std::string name = std::string(Words[random() % 20]) + Words[random() % 20];
    text += Tokens[random() % 10];
    text += '\\';
    text += name;
    text += '\\';
    text += std::to_string(random() % 100000);
    text += "=;";
    text += name;
    text += ' ';
    text += std::to_string(i);
    text += ";\r\n";
  }
  return text;
}

}  // namespace grendix::bench
