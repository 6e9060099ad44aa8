#include "Cursor.h"

namespace {
const BCursor kSystemDefault(B_CURSOR_ID_SYSTEM_DEFAULT);
const BCursor kIBeam(B_CURSOR_ID_I_BEAM);
} // namespace

const BCursor* B_CURSOR_SYSTEM_DEFAULT = &kSystemDefault;
const BCursor* B_CURSOR_I_BEAM = &kIBeam;
