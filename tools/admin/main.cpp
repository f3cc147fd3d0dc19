/*
 * Sets up the platform for the run. If that fails, it reports the failure in the user's language
 * and returns the unreachable status; otherwise it returns whatever exit status the admin program
 * gives for the command line.
 */
#include "admin_program.h"
#include "system_io.h"

int main(int argc, char** argv) {
    // Lives until main returns, so it covers the whole run of RunAdminProgram.
    pelorin::admin::PlatformScope platform;
    if (!platform.Ready()) {
        // The arguments have not been parsed yet, so the language comes from UserLanguage rather
        // than from --lang.
        pelorin::admin::Messages texts(pelorin::admin::UserLanguage());
        pelorin::admin::Write(pelorin::admin::Stream::kErr,
                              "pelorin-admin: " +
                                  texts(pelorin::admin::Text::kSocketsUnavailable) + "\n");
        return pelorin::admin::kExitUnreachable;
    }
    return pelorin::admin::RunAdminProgram(pelorin::admin::CommandLineArguments(argc, argv));
}
