/*
 * Builds the yes/no question and the follow-up notice shown when the server refuses the data
 * connection mode, and applies a Yes. askModeChange asks through the given message boxes, tells
 * the user the running operation will fail, sets the host record's passive flag and then stores
 * the same value in the registry under the host's key.
 */
#include "core/window/ModeQuestions.h"

#include "platform/registry/Registry.h"
#include "shared/Trace.h"

#include <exception>

namespace tandrel {

namespace {

const QString kBreak = QStringLiteral("\r\n");

bool toPassive(ModeSwitch change) {
    return change == ModeSwitch::ToPassive;
}

} // namespace

QString modeQuestionText(ModeSwitch change, const std::string& reply) {
    const QString server = QString::fromStdString(reply);
    if (toPassive(change))
        return "PORT command error. (Server returned: " + server + ")" + kBreak + kBreak +
               "This type of error can occur if you are based on a local network with" +
               "a  Network Address Translation (NAT'ed) IP." + kBreak +
               "To be able to transfer files in this scenario, a \"passive\" mode can be "
               "entered." +
               kBreak +
               "Would you like to switch to passive mode? (Can be switched back again later)";
    return "PASV command error. (Server returned: " + server + ")" + kBreak + kBreak +
           "This type of error can occur if the server does not support passive connections " +
           "(where your side initiates all the connections.)." + kBreak +
           "To be able to transfer files in this scenario, an \"active\" mode can be entered." +
           kBreak + "Would you like to switch to active mode? (Can be switched back again later)";
}

QString modeSwitchedText(ModeSwitch change) {
    if (toPassive(change))
        return "This transfer session will fail since it was established activly." + kBreak +
               "Redo the operation and it will be performed passivly.";
    return "This transfer session will fail since it was established passivly." + kBreak +
           "Redo the operation and it will be performed activly.";
}

// ToPassive gives 1 and any other change gives 0, the value written to both the host record and
// the registry.
int modeAfterYes(ModeSwitch change) {
    return toPassive(change) ? 1 : 0;
}

bool askModeChange(ModeSwitch change, const std::string& reply, HostRecord& host,
                   const MessageBoxes& boxes, QWidget* parent) {
    // No leaves both the host record and the registry untouched.
    if (!boxes.askYesNo(parent, modeQuestionText(change, reply)))
        return false;
    boxes.inform(parent, modeSwitchedText(change));
    const int passive = modeAfterYes(change);
    std::string name;
    // The host name is read inside the same update, so the registry key matches the record just
    // changed.
    host.update([&](ThostInfo& h) {
        h.passive = passive;
        name = h.host;
    });
    try {
        platform::Registry().writeInt(hostKey(name), "passive", passive);
    } catch (const std::exception& e) {
        debugTrace(std::string("Mode not stored: ") + e.what());
    }
    return true;
}

} // namespace tandrel
