/* A clipboard owner for the tests that logs every request it gets. It takes CLIPBOARD with a
 * text (its first argument) and, when given, an HTML text (its second), offers exactly these
 * targets:
 *   TARGETS UTF8_STRING text/plain;charset=utf-8 STRING [text/html]
 * and prints "ready" once the X server names it the owner, then one line per request:
 *   request <target name>
 * A target it does not offer is refused. It ends when its standard input closes. Plain XCB, so
 * that nothing of a toolkit asks or answers on its behalf. */
#include <xcb/xcb.h>

#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Waits for the server's answer, so each call is a round trip. The 0 asks the server to create the
   atom if no client has used the name yet; XCB_NONE is returned when the request fails. */
static xcb_atom_t intern(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), NULL);
    xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    free(reply);
    return atom;
}

static void printName(xcb_connection_t *c, xcb_atom_t atom)
{
    xcb_get_atom_name_reply_t *reply = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), NULL);
    if (reply) {
        /* The name in the reply has no terminating zero, so its length limits what is printed. */
        printf("request %.*s\n", xcb_get_atom_name_name_length(reply), xcb_get_atom_name_name(reply));
        free(reply);
    } else {
        printf("request #%u\n", (unsigned)atom);
    }
    /* Standard output to a pipe is buffered in blocks; without the flush a test would not see the
       line while this program waits for the next request. */
    fflush(stdout);
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: ClipboardOwner TEXT [HTML]\n");
        return 2;
    }
    const char *text = argv[1];
    const char *html = argc > 2 ? argv[2] : NULL;
    xcb_connection_t *c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_window_t window = xcb_generate_id(c);
    /* The window is never mapped. It exists because a selection is owned by a window, and requests
       for it are delivered to the client that created that window. */
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      screen->root_visual, 0, NULL);
    const xcb_atom_t clipboard = intern(c, "CLIPBOARD");
    const xcb_atom_t targets = intern(c, "TARGETS");
    const xcb_atom_t utf8 = intern(c, "UTF8_STRING");
    const xcb_atom_t plain = intern(c, "text/plain;charset=utf-8");
    const xcb_atom_t htmlAtom = intern(c, "text/html");
    /* `htmlAtom` stands last so that a count of 4 leaves it out when no HTML was given. */
    const xcb_atom_t offered[] = {targets, utf8, plain, XCB_ATOM_STRING, htmlAtom};
    const uint32_t offeredCount = html ? 5 : 4;

    xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
    /* Taking a selection has no reply of its own. Asking for the owner afterwards sends both
       requests and shows whether this window really holds it before "ready" is printed. */
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), NULL);
    if (!owner || owner->owner != window)
        return 1;
    free(owner);
    printf("ready\n");
    fflush(stdout);

    struct pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    for (;;) {
        xcb_generic_event_t *event;
        /* Empties XCB's own queue before `poll`. Events can be read from the socket into that
           queue while `printName` waits for its reply, and `poll` would then sleep although a
           request is pending. */
        while ((event = xcb_poll_for_event(c))) {
            /* The top bit only marks an event that another client sent, so it is masked off before
               the type is compared. */
            if ((event->response_type & ~0x80) == XCB_SELECTION_REQUEST) {
                const xcb_selection_request_event_t *request = (const xcb_selection_request_event_t *)event;
                printName(c, request->target);
                xcb_selection_notify_event_t notify;
                memset(&notify, 0, sizeof notify);
                notify.response_type = XCB_SELECTION_NOTIFY;
                notify.time = request->time;
                notify.requestor = request->requestor;
                notify.selection = request->selection;
                notify.target = request->target;
                notify.property = request->property;
                /* The data is stored in the requestor's property before the notify goes out, since
                   the notify tells the requestor to read it there. */
                if (request->target == targets) {
                    /* In format 32 the length counts atoms, not bytes: 4, or 5 with HTML. The
                       texts below use format 8, where it counts bytes, without the terminating
                       zero. */
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, request->property,
                                        XCB_ATOM_ATOM, 32, offeredCount, offered);
                } else if (request->target == utf8 || request->target == plain || request->target == XCB_ATOM_STRING) {
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, request->property,
                                        request->target, 8, (uint32_t)strlen(text), text);
                } else if (html && request->target == htmlAtom) {
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, request->property,
                                        htmlAtom, 8, (uint32_t)strlen(html), html);
                } else {
                    /* A notify without a property is how the selection protocol says no; the
                       requestor still gets an answer and need not wait for a timeout. */
                    notify.property = XCB_NONE;
                }
                xcb_send_event(c, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, (const char *)&notify);
                xcb_flush(c);
            }
            free(event);
        }
        /* `xcb_poll_for_event` returns null both for an empty queue and for a broken connection,
           so the two are told apart here. */
        if (xcb_connection_has_error(c))
            return 1;
        if (poll(fds, 2, -1) < 0)
            return 1;
        /* Tests for any event, not just POLLIN, because a closed pipe may be reported as a hang-up
           alone. Bytes that arrive are thrown away; only end of input or a read error ends the
           program, and the server then drops its ownership. */
        if (fds[1].revents) {
            char buffer[64];
            if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
                return 0;
        }
    }
}
