#pragma once
// Copies and moves files and folders from one server folder to another ("-COP", "-CUP"). FTP
// has no copy command, so the items come down into a private temporary folder and go up again
// into the target folder, with the transfer window, questions and summaries of any transfer.
//
// A copy whose download fails or is cancelled uploads nothing: a half-read file must never
// land on the server as if it were the original. A move deletes only the items that went up
// completely; whatever was skipped, failed or cancelled stays where it was.

#include "core/engine/CommandArgs.h"
#include "core/engine/Navigation.h"
#include "core/engine/OpContext.h"
#include "core/engine/TransferBatch.h"

#include <string>
#include <vector>

namespace tandrel {

class ServerCopy {
public:
    ServerCopy(OpContext& ctx, TransferBatch& batch, Navigation navigation)
        : ctx_(ctx), batch_(batch), nav_(navigation) {}

    // `argument`: "DELE"-style items, ">", the absolute target folder. The session ends in the
    // target folder, listed.
    void copy(const std::string& argument);
    void move(const std::string& argument);

private:
    // For each item, whether its copy is complete; empty when nothing was uploaded.
    std::vector<bool> copyItems(const CommandItems& args);

    OpContext& ctx_;
    TransferBatch& batch_;
    Navigation nav_;
};

} // namespace tandrel
