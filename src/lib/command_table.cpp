// The one place that says which commands exist. A command whose body is not
// built yet has no row, so it is answered as an unknown name.
#include "lib/command.h"

namespace calverond::lib {

extern const CommandSpec kQuitApp;
extern const CommandSpec kOpenVideoGuide;
extern const CommandSpec kGetEulaStatus;
extern const CommandSpec kRecordEulaConsent;
extern const CommandSpec kBackupSave;
extern const CommandSpec kBackupList;
extern const CommandSpec kBackupRead;
extern const CommandSpec kBackupOpenFolder;
extern const CommandSpec kBackupDailyNeeded;
extern const CommandSpec kEncodeShiftJis;
extern const CommandSpec kShiftJisIssues;
extern const CommandSpec kGetSharedDir;
extern const CommandSpec kLawKeyStatus;
extern const CommandSpec kVerifyLawData;
extern const CommandSpec kPellumoListHandoffs;
extern const CommandSpec kPellumoReadFile;
extern const CommandSpec kOcrRecognize;
extern const CommandSpec kOcrCancel;
extern const CommandSpec kOllamaRequest;
extern const CommandSpec kOllamaCancel;

namespace {

const CommandSpec* const kTable[] = {
    &kQuitApp,         &kOpenVideoGuide, &kGetEulaStatus,    &kRecordEulaConsent, &kBackupSave,
    &kBackupList,      &kBackupRead,     &kBackupOpenFolder, &kBackupDailyNeeded, &kEncodeShiftJis,
    &kShiftJisIssues,  &kGetSharedDir,   &kLawKeyStatus,     &kVerifyLawData,     &kPellumoListHandoffs,
    &kPellumoReadFile, &kOcrRecognize,   &kOcrCancel,        &kOllamaRequest,     &kOllamaCancel,
};

}  // namespace

std::span<const CommandSpec* const> command_table() { return kTable; }

}  // namespace calverond::lib
