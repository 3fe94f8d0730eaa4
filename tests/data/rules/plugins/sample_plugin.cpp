// A rule-kind plug-in for the tests: it evaluates the kind PLUGIN_KIND and
// answers with one result line that shows what it was told.
#include <string>

#ifndef PLUGIN_KIND
#define PLUGIN_KIND "SampleKind"
#endif

namespace {
std::string version = "unknown";
std::string answer;
}  // namespace

extern "C" {
int GetPlugInType() { return 1; }
const char* GetDetectionName() { return PLUGIN_KIND; }
const char* GetAuthor() { return "Test"; }
void TellMeVersion(int major, int minor, int release, int build, const char* buildDate) {
  version = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(release) + "." +
            std::to_string(build) + " " + buildDate;
}
const char* DoCheck(const char* fields) {
  answer = "Tarvex|File:" + version + "," + fields;
  return answer.c_str();
}
}
