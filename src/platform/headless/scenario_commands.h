#pragma once
// The registry moved to platform/scenario; this keeps code written against the old
// place building (it brought the context along, so this does too). New code
// includes the two it uses.
#include "platform/headless/scenario_context.h"
#include "platform/scenario/scenario_commands.h"
