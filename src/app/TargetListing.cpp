/*
 * Writes found targets as tab-separated records or as a JSON array for the target listing.
 */
#include "app/TargetListing.h"

#include "app/ScanTarget.h"

namespace grendix {

std::string EscapeField(const std::string& field) {
  std::string escaped;
  escaped.reserve(field.size());
  // The backslash is escaped too, so the output stays unambiguous: a real tab becomes "\t", while
  // a literal backslash followed by t becomes "\\t".
  for (char c : field) {
    switch (c) {
      case '\\':
        escaped += "\\\\";
        break;
      case '\t':
        escaped += "\\t";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\r':
        escaped += "\\r";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string TargetRecord(const TFoundTarget& target) {
  std::string line = std::string(TargetKindName(target.Kind)) + "\t" + EscapeField(target.Path);
  for (const std::string& user : target.Users) line += "\t" + EscapeField(user);
  return line + "\n";
}

nlohmann::ordered_json TargetsJson(const std::vector<TFoundTarget>& targets) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const TFoundTarget& target : targets)
    list.push_back(
        {{"kind", TargetKindName(target.Kind)}, {"path", target.Path}, {"users", target.Users}});
  return list;
}

}  // namespace grendix
