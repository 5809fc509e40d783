// Whose rights the run has: as root, SORTDESK works as the BBS's own user, the one user
// besides root who may change the node home directory, the BBS directory and what the
// configuration names (see work_as_owner), or it refuses before it reads any of it.
#include <string>

#include "dosfiles.h"
#include "move_plan.h"
#include "run_record.h"
#include "screen.h"
#include "sortdesk.h"

void claimPlace(const std::string& name) {
    if (work_as_owner(name) == 0) return;
    locate(12, 1);
    print_text(ansiWhite);
    print_line(owner_refusal());
    report_at_end(owner_refusal());
    pressEnterPrompt();
    sortdesk.exitCode = exitFailed;
    closingScreen();
}

void claimTheTree() {
    const Configuration& config = sortdesk.config;
    claimPlace(config.bbsDir);
    for (const std::string& file : {config.bbsDir + "\\UPLOADS", uploadsTmpPath(), config.bbsDir + "\\uploads.bac",
                                    config.bbsDir + "\\uploads.dat", journalPath(), runRecordPath()})
        claimPlace(file);
    for (int i = 0; i < config.controlCount; ++i) {
        const std::string& name = config.controlFiles[static_cast<std::size_t>(i)];
        claimPlace(config.nodeHomeDir + "\\" + name);
        ControlDirectory control;
        readControlFile(name, control);
        claimPlace(control.uploadDir);
        for (int d = 1; d <= control.downloadCount; ++d) {
            claimPlace(control.downloadPaths[static_cast<std::size_t>(d)]);
            claimPlace(control.dirFilePrefix + number_text(d));
        }
        for (int e = 1; e <= control.extraCount; ++e) claimPlace(control.extraTargets[static_cast<std::size_t>(e)]);
    }
}
