#pragma once
// The properties windows of remote items: the facts at once, then the running totals of the
// selected folders until the window answers.

#include "core/engine/SessionCommand.h"
#include "core/engine/features/SessionParts.h"

namespace tandrel {

void showProperties(SessionParts& s, const cmd::Properties& c);

} // namespace tandrel
