#include "cli_interrupt.h"

#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler only writes to a socket; the main thread's event loop does the rest.
int InterruptSockets[2] = {-1, -1};

void OnInterrupt(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(InterruptSockets[0], &byte, 1);
}

} // namespace

InterruptGuard::InterruptGuard(const std::function<void()> &onInterrupt)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, InterruptSockets) != 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(InterruptSockets[1], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [onInterrupt] {
        char byte;
        [[maybe_unused]] const ssize_t n = ::read(InterruptSockets[1], &byte, 1);
        onInterrupt();
    });
    struct sigaction sa = {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &sa, &m_previous);
    ::sigaction(SIGTERM, &sa, &m_previousTerm);
}

InterruptGuard::~InterruptGuard()
{
    if (!m_notifier)
        return;
    ::sigaction(SIGINT, &m_previous, nullptr);
    ::sigaction(SIGTERM, &m_previousTerm, nullptr);
    m_notifier.reset();
    ::close(InterruptSockets[0]);
    ::close(InterruptSockets[1]);
    InterruptSockets[0] = InterruptSockets[1] = -1;
}
