// A small X11 window for drag-out tests. By default it behaves like a file manager's folder
// that speaks the direct-save protocol: it accepts a drag that offers XdndDirectSave0, writes
// back the URI of the file in its folder, asks the source for the conversion and records the
// answer. With --plain it is a window that knows no drag and drop at all.
//
//   xds_target --class NAME --at X,Y --folder DIR --result FILE [--plain] [--type desktop|dock]
//
// Prints "ready" once the window is mapped; writes "<answer> <uri>" to FILE after each drop.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <xcb/xcb.h>

namespace {

// Opens one X connection, shared through this variable by the helpers below, and shows a white
// 300x300 window at the given position with the given WM_CLASS, which unless --plain advertises
// XdndAware version 5. After printing "ready" it loops over events. XdndEnter records the source
// window, and each XdndPosition gets an XdndStatus that accepts a copy. XdndDrop reads the
// source's XdndDirectSave0 property, writes a file URI back into it and asks to convert
// XdndSelection. The SelectionNotify reply is appended with that URI to the result file and
// answered with XdndFinished; `source` and `uri` carry state from enter to drop to notify, so that
// order is required.
xcb_connection_t* c = nullptr;

// Interns an atom by name; a missing reply yields XCB_ATOM_NONE, and the reply is freed by the
// unique_ptr.
xcb_atom_t atom(const char* name) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name),
                              nullptr),
        free);
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Reads a property of any type as raw bytes, up to 4096 32-bit units; a missing reply or property
// gives an empty string.
std::string property(xcb_window_t w, xcb_atom_t prop) {
    std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> r(
        xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr),
        free);
    if (!r)
        return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(r.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(r.get())));
}

// Sends a format-32 client message with five data words; the empty event mask delivers it to the
// client that created `to`, and the flush sends it at once.
void sendClient(xcb_window_t to, xcb_atom_t type, const uint32_t (&data)[5]) {
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = to;
    e.type = type;
    for (int i = 0; i < 5; ++i)
        e.data.data32[i] = data[i];
    xcb_send_event(c, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
    xcb_flush(c);
}

} // namespace

int main(int argc, char** argv) {
    std::string cls = "xdstarget", folder = "/tmp", result = "/dev/null";
    int x = 0, y = 0;
    bool plain = false;
    std::string windowType;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // A flag given last reads an empty value; unknown arguments are ignored.
        const char* next = i + 1 < argc ? argv[i + 1] : "";
        if (a == "--class")
            cls = next, ++i;
        else if (a == "--folder")
            folder = next, ++i;
        else if (a == "--result")
            result = next, ++i;
        else if (a == "--at")
            std::sscanf(next, "%d,%d", &x, &y), ++i;
        else if (a == "--plain")
            plain = true;
        else if (a == "--type")
            windowType = next, ++i;
    }
    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 2;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t w = xcb_generate_id(c);
    const uint32_t values[] = {screen->white_pixel,
                               XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, static_cast<int16_t>(x),
                      static_cast<int16_t>(y), 300, 300, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    // Instance and class name, each NUL-terminated; "xdstarget" gives 20 bytes.
    const std::string wmClass = cls + '\0' + cls + '\0';
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(wmClass.size()), wmClass.data());
    const xcb_atom_t xdndAware = atom("XdndAware"), enter = atom("XdndEnter"),
                     position = atom("XdndPosition"), status = atom("XdndStatus"),
                     drop = atom("XdndDrop"), finished = atom("XdndFinished"),
                     actionCopy = atom("XdndActionCopy"), selection = atom("XdndSelection"),
                     directSave = atom("XdndDirectSave0"), textPlain = atom("text/plain");
    if (!windowType.empty()) {
        // "dock" selects DOCK; any other value selects DESKTOP.
        const std::string name =
            "_NET_WM_WINDOW_TYPE_" + std::string(windowType == "dock" ? "DOCK" : "DESKTOP");
        const xcb_atom_t type = atom(name.c_str());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM,
                            32, 1, &type);
    }
    // Without XdndAware a source sees no drop target here, which is the --plain case.
    if (!plain) {
        const uint32_t version = 5;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, xdndAware, XCB_ATOM_ATOM, 32, 1, &version);
    }
    xcb_map_window(c, w);
    xcb_flush(c);
    std::printf("ready\n");
    std::fflush(stdout);

    xcb_window_t source = XCB_WINDOW_NONE;
    std::string uri;
    while (xcb_generic_event_t* ev = xcb_wait_for_event(c)) {
        std::unique_ptr<xcb_generic_event_t, decltype(&free)> hold(ev, free);
        // Clears the bit that marks events sent with SendEvent, so the source's client messages
        // compare equal to XCB_CLIENT_MESSAGE.
        const uint8_t type = ev->response_type & 0x7f;
        if (type == XCB_CLIENT_MESSAGE) {
            auto* m = reinterpret_cast<xcb_client_message_event_t*>(ev);
            if (m->type == enter) {
                source = m->data.data32[0];
            } else if (m->type == position) {
                // Words: this window, accept flag 1, an empty rectangle, and the copy action.
                sendClient(source, status, {w, 1, 0, 0, actionCopy});
            } else if (m->type == drop) {
                // The source named the file; say where it goes, then ask for the conversion.
                const std::string name = property(source, directSave);
                uri = "file://" + folder + "/" + (name.empty() ? "unnamed" : name);
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, source, directSave, textPlain, 8,
                                    static_cast<uint32_t>(uri.size()), uri.data());
                // Uses the drop's timestamp; the answer comes back as SelectionNotify, stored in
                // this window's XdndDirectSave0 property.
                xcb_convert_selection(c, w, selection, directSave, directSave, m->data.data32[2]);
                xcb_flush(c);
            }
        } else if (type == XCB_SELECTION_NOTIFY) {
            auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(ev);
            // A property of none means the source refused the conversion; otherwise its stored
            // reply, such as "S", is recorded.
            const std::string answer =
                n->property == XCB_ATOM_NONE ? std::string("none") : property(w, directSave);
            if (FILE* f = std::fopen(result.c_str(), "a")) {
                std::fprintf(f, "%s %s\n", answer.c_str(), uri.c_str());
                std::fclose(f);
            }
            // Reports the drop as accepted with a copy, whatever the answer was.
            sendClient(source, finished, {w, 1, actionCopy, 0, 0});
        }
    }
    return 0;
}
