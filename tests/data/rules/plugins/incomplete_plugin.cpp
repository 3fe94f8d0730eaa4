// Exports all a rule-kind plug-in needs but DoCheck, so it is no plug-in.
extern "C" {
int GetPlugInType() { return 1; }
const char* GetDetectionName() { return "IncompleteKind"; }
const char* GetAuthor() { return "Test"; }
}
