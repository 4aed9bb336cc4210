#pragma once
// Copies and moves files and folders from one server folder to another ("-COP", "-CUP"). FTP
// has no copy command, so the items come down into a private temporary folder and go up again
// into the target folder, with the transfer window, questions and summaries of any transfer.
//
// A copy whose download fails or is cancelled uploads nothing: a half-read file must never
// land on the server as if it were the original. A move deletes only the items that went up
// completely; whatever was skipped, failed or cancelled stays where it was.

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

    // `items` as a delete takes them (a type letter, then the absolute path); `target` the
    // absolute target folder. The session ends in the target folder, listed.
    void copy(const std::vector<std::string>& items, const std::string& target);
    void move(const std::vector<std::string>& items, const std::string& target);

private:
    // For each item, whether its copy is complete; empty when nothing was uploaded.
    std::vector<bool> copyItems(const std::vector<std::string>& items, std::string target);

    OpContext& ctx_;
    TransferBatch& batch_;
    Navigation nav_;
};

} // namespace tandrel
