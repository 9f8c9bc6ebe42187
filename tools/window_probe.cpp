// Starts a program on the X display in $DISPLAY and waits until it maps its first top-level
// window. Prints the time from just before the start to the map, in milliseconds, on stdout;
// with --painted also the time until the window's corner pixel is no longer black, that is until
// the program has painted the window (run the server with a black root: Xvfb -br).
// Then either closes the window as a window manager's close box does (--close: the
// WM_DELETE_WINDOW message) and returns the program's exit code, or ends it with SIGTERM and
// returns 0. Returns 3 if no window is mapped (or painted) within the timeout or the program ends
// first.
//
//   window_probe [--close] [--painted] [--timeout SECONDS] PROGRAM [ARGUMENTS...]

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

using Clock = std::chrono::steady_clock;

std::string Milliseconds(Clock::duration d) {
    char buffer[32];
    const double ms = std::chrono::duration<double, std::milli>(d).count();
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, ms, std::chars_format::fixed, 2);
    return std::string(buffer, end);
}

void Say(std::string_view text) {
    std::string line(text);
    line += '\n';
    [[maybe_unused]] const auto n = write(STDOUT_FILENO, line.data(), line.size());
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(xcb_intern_atom_reply(c, cookie, nullptr),
                                                                         &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// Waits for the child to end, for at most the given time; returns its exit code as a shell does.
int WaitForExit(pid_t child, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t r = waitpid(child, &status, WNOHANG);
        if (r == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (Clock::now() > end) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return 124;
        }
        usleep(2000);
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool close = false;
    bool painted = false;
    int timeoutSeconds = 20;
    int first = 1;
    for (; first < argc && argv[first][0] == '-'; ++first) {
        const std::string_view arg = argv[first];
        if (arg == "--close") {
            close = true;
        } else if (arg == "--painted") {
            painted = true;
        } else if (arg == "--timeout" && first + 1 < argc) {
            const std::string_view value = argv[++first];
            std::from_chars(value.data(), value.data() + value.size(), timeoutSeconds);
        } else {
            break;
        }
    }
    if (first >= argc) {
        Say("usage: window_probe [--close] [--painted] [--timeout SECONDS] PROGRAM [ARGUMENTS...]");
        return 2;
    }

    // A server that has just let a client go may refuse the next one for a moment: try again.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    for (int attempt = 0; xcb_connection_has_error(c) && attempt < 100; ++attempt) {
        xcb_disconnect(c);
        usleep(10000);
        c = xcb_connect(nullptr, nullptr);
    }
    if (xcb_connection_has_error(c)) {
        Say("window_probe: cannot open the display (" + std::to_string(xcb_connection_has_error(c)) + ")");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Checked, so that the selection is in force before the program starts.
    if (xcb_generic_error_t* error =
            xcb_request_check(c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask))) {
        std::free(error);
        Say("window_probe: cannot watch the root window");
        return 2;
    }
    const xcb_atom_t protocols = Atom(c, "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = Atom(c, "WM_DELETE_WINDOW");

    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[first], argv + first);
        _exit(127);
    }

    const auto deadline = start + std::chrono::seconds(timeoutSeconds);
    xcb_window_t window = XCB_WINDOW_NONE;
    while (window == XCB_WINDOW_NONE) {
        if (Clock::now() > deadline || waitpid(child, nullptr, WNOHANG) == child) {
            Say("window_probe: no window was mapped");
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            return 3;
        }
        std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(xcb_poll_for_event(c), &std::free);
        if (!event) {
            pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
            poll(&fd, 1, 5);
            continue;
        }
        if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY) {
            const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
            if (map->event == root && !map->override_redirect)
                window = map->window;
        }
    }
    const auto mapped = Clock::now();
    std::string times = Milliseconds(mapped - start);

    if (painted) {
        // The corner pixel, read back from the server, until the program's paint has reached it.
        bool done = false;
        while (!done) {
            if (Clock::now() > deadline || waitpid(child, nullptr, WNOHANG) == child) {
                Say("window_probe: the window was not painted");
                kill(child, SIGKILL);
                waitpid(child, nullptr, 0);
                return 3;
            }
            const xcb_get_image_cookie_t cookie = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 1, 1, 1, 1, ~0u);
            std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(xcb_get_image_reply(c, cookie, nullptr),
                                                                               &std::free);
            if (image && xcb_get_image_data_length(image.get()) >= 3) {
                const uint8_t* p = xcb_get_image_data(image.get());
                done = (p[0] | p[1] | p[2]) != 0;
            }
            if (!done)
                usleep(250);
        }
        times += ' ';
        times += Milliseconds(Clock::now() - start);
    }
    Say(times);

    if (!close) {
        kill(child, SIGTERM);
        WaitForExit(child, std::chrono::seconds(5));
        return 0;
    }
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = protocols;
    message.data.data32[0] = deleteWindow;
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(c);
    const int code = WaitForExit(child, std::chrono::seconds(timeoutSeconds));
    xcb_disconnect(c);
    return code;
}
