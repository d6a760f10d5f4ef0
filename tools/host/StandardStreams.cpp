/*
 * Checks descriptors 0, 1 and 2 at startup and fills each closed one with /dev/null, noting
 * whether standard output was among them; the other two functions then answer questions about
 * standard output.
 */
#include "tools/host/StandardStreams.h"

#include <cerrno>
#include <fcntl.h>
#include <initializer_list>
#include <sys/stat.h>
#include <unistd.h>

namespace zel::host
{
namespace
{
bool outputWasClosed = false;
} // namespace

void makeStandardStreamsValid()
{
    for (const int descriptor : { STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO })
    {
        // Only EBADF means the descriptor is closed; any other fcntl failure leaves it as it is.
        if (fcntl (descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free number is this one, the ones below it being open.
        if (open ("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY) != descriptor)
            _exit (1);
        if (descriptor == STDOUT_FILENO)
            outputWasClosed = true;
    }
}

bool standardOutputWasClosed() { return outputWasClosed; }

bool standardOutputIsAStream()
{
    struct stat info
    {
    };
    return fstat (STDOUT_FILENO, &info) == 0 && (S_ISFIFO (info.st_mode) || S_ISSOCK (info.st_mode));
}
} // namespace zel::host
