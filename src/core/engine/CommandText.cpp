/*
 * Turns a command's text form into a SessionCommand: the first four characters pick the command
 * and the trimmed rest is its argument, which only list-taking commands split into items and an
 * optional target. Codes are compared exactly, so a lower-case code, or "CWD", "MKD" or "REN"
 * without the trailing space, ends as cmd::Unknown.
 */
#include "core/engine/CommandText.h"

#include "core/engine/CommandArgs.h"
#include "shared/Text.h"

namespace tandrel {

SessionCommand commandFromText(const std::string& text) {
    // Text under four characters becomes the whole code, e.g. "NO" stays "NO" and returns
    // cmd::Unknown{"NO"}.
    const std::string code = text.substr(0, 4);
    // The size check keeps substr(4) from throwing on text under four characters; exactly four
    // characters also gives an empty argument.
    const std::string arg = text.size() > 4 ? trimmedText(text.substr(4)) : std::string();
    // Deferred, so commands that take no list never split their argument.
    const auto items = [&] { return splitCommandItems(arg); };
    if (code == "NOOP")
        return cmd::KeepAlive{};
    if (code == "RELO")
        return cmd::Reload{};
    if (code == "CWD ")
        return cmd::ChangeDir{arg};
    if (code == "CDUP")
        return cmd::Up{};
    if (code == "VDOW") {
        auto a = items();
        return cmd::Download{std::move(a.items), std::move(a.target)};
    }
    if (code == "VUPL" || code == "HUPL")
        return cmd::Upload{items().items, code == "VUPL"};
    if (code == "CUTP")
        return cmd::CutPaste{items().items};
    if (code == "DWTH") {
        auto a = items();
        return cmd::DownloadThreaded{std::move(a.items), std::move(a.target)};
    }
    if (code == "UPTH")
        return cmd::UploadThreaded{items().items};
    if (code == "RECO")
        return cmd::Reconnect{};
    if (code == "DISC")
        return cmd::Disconnect{};
    if (code == "ABOR")
        return cmd::Idle{};
    if (code == "MKD ")
        return cmd::MakeFolder{arg};
    if (code == "REN ") {
        auto a = items().items;
        // Any other count, e.g. three items, keeps the whole argument in the Unknown text.
        if (a.size() != 2)
            return cmd::Unknown{"REN " + arg};
        return cmd::Rename{a[0], a[1]};
    }
    if (code == "DELE")
        return cmd::Delete{items().items};
    if (code == "-COP" || code == "-CUP") {
        auto a = items();
        return cmd::CopyOnServer{std::move(a.items), std::move(a.target), code == "-CUP"};
    }
    if (code == "CUST")
        return cmd::Custom{arg};
    if (code == "HELP")
        return cmd::ServerHelp{};
    if (code == "-EDT" || code == "-SED") {
        auto a = items();
        // An edit with no items gets an empty name rather than failing here.
        return cmd::Edit{a.items.empty() ? std::string() : a.items.front(), a.target,
                         code == "-SED"};
    }
    if (code == "-POL")
        return cmd::PollEdits{};
    if (code == "PROP")
        return cmd::Properties{items().items};
    if (code == "-SYI") {
        auto a = items();
        return cmd::SyncCompare{std::move(a.items), std::move(a.target)};
    }
    if (code == "SYNC")
        return cmd::SyncRun{arg};
    if (code == "SEAR")
        return cmd::Search{};
    if (code == "FXPM")
        return cmd::FxpMaster{items().items};
    if (code == "FXPS")
        return cmd::FxpSlave{};
    return cmd::Unknown{code};
}

} // namespace tandrel
