#pragma once
// The session lives in base/session.h; this name stays only until
// server/commands.h includes it from there.
#include "base/session.h"
