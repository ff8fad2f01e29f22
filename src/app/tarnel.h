// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tarnel's controller: the one object that owns the application's state. The state is held
// by subsystem, one struct each, declared in the subsystem's own header (the panel's views in
// src/panel/views.h, the pending copy in src/selection/copy_state.h, and so on), and listed at
// the end of the class. The methods are declared here once and live in the folder of the
// subsystem they belong to (src/capture/flow.cpp defines Tarnel::collect, src/panel/opening.cpp
// Tarnel::show, and so on). Views draw and report input; they hold no history data. Only the
// panel's own methods touch its views: other subsystems ask it through the panel functions
// below.
//
// The desktop comes in through the constructor (`PlatformServices`): main() wires the X11 or
// Wayland set, tests wire the fakes. Everything runs on the main thread; background work hands
// its result back through `Timers::runOnMain`, and stale results are recognised by the
// generation counters (`copySequence`, `previewToken`, `hoverToken`).

#include <QKeyEvent>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

#include "app/lifetime.h"
#include "app/tray_status.h"
#include "capture/saving.h"
#include "ocr/indexing.h"
#include "panel/live_item.h"
#include "panel/views.h"
#include "platform/clock.h"
#include "platform/hot_keys.h"
#include "platform/message_port.h"
#include "platform/synthetic_keys.h"
#include "platform/workspace.h"
#include "screenshot/link.h"
#include "selection/copy_state.h"
#include "shortcuts/registered_keys.h"
#include "store/memory.h"
#include "viewer/viewer.h"

class Pasteboards;
class Pasteboard;
class Settings;
class Paths;
class SingleInstance;
class StatusItem;
class KeyObserver;
class MouseObserver;
class SyntheticKeys;
class SecureInput;
class AccessibleElement;
class Accessibility;
class Notifications;
struct MouseEvent;

struct CaptureResult;

class QMenu;
class QWidget;
class QWindow;
class Sheet;
enum class RemoteRequest;

// The desktop services the controller uses; each outlives the controller.
struct PlatformServices {
    Pasteboards& pasteboards;
    Workspace& workspace;
    Settings& settings;
    Paths& paths;
    SingleInstance& instance;
    Clock& clock;
    Timers& timers;
    StatusItem& statusItem;
    HotKeys& hotKeys;
    KeyObserver& keyObserver;
    MouseObserver& mouseObserver;
    SyntheticKeys& syntheticKeys;
    SecureInput& secureInput;
    Accessibility& accessibility;
    MessagePorts& messagePorts;
    Notifications& notifications;
};

// Status of a hot-key event that was handled, and of one left for other handlers.
inline constexpr int kEventHandled = 0;
inline constexpr int kEventNotHandled = -9874;

// The shared Ctrl+C value of the save shortcut (the user's own copy keystroke).
inline constexpr int kSharedCopyShortcut = 182;

class Tarnel {
  public:
    explicit Tarnel(PlatformServices platform);
    ~Tarnel();
    Tarnel(const Tarnel&) = delete;
    Tarnel& operator=(const Tarnel&) = delete;

    PlatformServices& platform() { return sys; }

    // --- Entry point and launch (src/app) ---
    // The launch sequence; false when another copy already runs (the caller then exits).
    bool applicationDidFinishLaunching();
    // Makes sure the store is open; retried by every call after a failure.
    bool ready();
    // Reopening the application with no visible window shows the panel. Always false.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    // A request from another start of the program: started again, or a command-line action.
    void handleRemoteRequest(RemoteRequest request);
    // True while a window of ours (the panel or its dialog) is on screen.
    bool hasVisibleWindows() const;
    void quit();
    // A pressed hot key: kEventHandled, or kEventNotHandled for a foreign signature or id.
    int hotKeyHandler(HotKeyId key);
    // The maintenance timer's work: purge, release the cache, reload an open list.
    void maintain();
    // Puts a symbol on the tray item with the description assistive tools read for it.
    void setStatusSymbol(const QString& symbol, const QString& description);

    // --- Capture flow and feedback (src/capture/flow.cpp) ---
    void saveNow();
    void collect(bool manual);
    // nullopt reports a success. `warning` false shows a message with the success symbol: a
    // note on something that did work (a copy whose paste is left to the user).
    void feedback(const std::optional<QString>& message, bool manual, bool warning = true);
    void notify(const QString& message);
    // What a capture leaves to finish (src/capture/icons.cpp). A stored picture gets its icon
    // (makeIcon); an item the history was too busy for is held and tried again off the main
    // thread until it lands or its content leaves the clipboard (`current` turns false), and
    // its outcome is told once then, `landed` running with the row's id as the caller's own
    // success would. True when the save was held.
    bool continueSave(const CaptureResult& result, std::function<bool()> current, bool manual,
                      std::function<void(qint64)> landed);
    // Makes picture `item`'s icon from its bytes off the main thread, then writes it to the row
    // and redraws the row (iconMade); a picture that does not decode leaves the history, and
    // the user is told.
    void makeIcon(qint64 item, const QByteArray& picture);
    void iconMade(qint64 item, const QByteArray& png, int tries);
    // A held save ended (on the main thread): told once, and finished as the capture would have.
    void heldSaveEnded(quint64 ticket, Commit outcome, qint64 item);
    // Abandons held saves whose content left their clipboard.
    void watchHeld();
    // Loads the picture decoder on a background thread a while after launch.
    void scheduleWarmup();

    // --- Shortcuts (src/shortcuts) ---
    void configure();
    void shortcuts();
    void copyMode(bool shared);

    // --- Panel (src/panel) ---
    void build();
    // Rehearses the first opening in idle time after launch (rehearse), so that it costs no
    // more than a later one; the panel is not kept.
    void scheduleRehearsal();
    void rehearse();
    void show();
    void toggle();
    void statusClick(bool context);
    void close();
    void windowDidResignKey();
    void clearPanel();
    void reload();
    std::optional<ItemRow> selected();
    void selectionChanged();
    void refreshStatus();
    void choose();
    void star();
    void deleteItem();
    void tab(qint64 filter);
    // The application-wide key filter for a key sent to `window`: true when the key was
    // consumed. Only keys of the panel's own window are the panel's.
    bool route(QKeyEvent* event, QWindow* window);
    bool panelVisible() const;
    // Copies the selected item back (and pastes it when `paste` and the setting allow).
    void use(bool paste);
    void sendSelectionTo(Pasteboard& board, bool paste);
    // Arrow keys and Tab over the list; true when handled.
    bool navigateList(QKeyEvent* event);
    // The search field's text was edited.
    void searchChanged();
    // Selects one row and scrolls it into view; an index outside the list is ignored.
    void selectIndex(qint64 index);
    // Repaints the listed rows' ages now and whenever one of them changes next.
    void refreshAges();
    // Makes the live row's icon off the main thread (src/panel/live_row.cpp).
    void loadLiveThumb();
    // What other subsystems ask of the panel (src/panel/requests.cpp); none of them touches
    // the panel's views.
    // Shows the panel with a new sheet on it, for the caller to fill and present; null while
    // another sheet is open or when the panel cannot be shown.
    Sheet* openSheet(const QString& title, const QString& text, int width);
    // A sheet was answered: it leaves the panel and the search field has the keys again.
    void sheetClosed(QWidget* sheet);
    // The sheet on the panel; null when none.
    QWidget* openedSheet() const;
    // Gives the search field the keys, when the panel is built; `toEnd` puts the cursor after
    // the text.
    void focusSearch(bool toEnd = false);
    // True while a search is typed in the panel.
    bool searching() const;
    // The item just saved becomes the list's selection, when the panel is open: the kind tab
    // back to all, the search cleared, the list read again.
    void showSaved();
    // An item saved while the panel is open is listed, and becomes the selection unless the
    // user is elsewhere: in the gallery, on a row below the first, or in a typed search when
    // `searchKeeps`.
    void showArrival(bool searchKeeps);
    // The panel is shown and has the keyboard.
    bool panelActive() const;
    // The list read again with no row selected.
    void relist();
    // The "OCR" box's title while a recognition runs or not; true when the box is ticked.
    bool showReading(bool reading);
    // The panel's window, where the picture viewer puts its pane; null when not built.
    QWidget* pictureHost();
    // Lays the panel's window out for the picture viewer: the window's frame, where the list
    // stands in it, and whether the list is shown (hiding it takes the keys from its field).
    void framePanel(const QRect& frame, int listLeft, bool listShown);
    // The window's frame, and the list's frame within it (the list alone, where the list
    // stands); empty when the panel is not built.
    QRect panelFrame();
    QRect listFrame();
    // Marks the row under the pointer that the viewer previews; -1: none.
    void markHovered(qint64 index);
    // Polishes every view of a built panel, as its first showing does.
    void polishViews();
    // Deletes the panel's window, and with it every view.
    void releaseViews();

    // --- Screenshot link (src/screenshot) ---
    // Opens the port when the link is on ("skipPictavor" off) and the companion is not
    // excluded; else closes it.
    void configureShots();
    // Closes the port and opens the one named, or none.
    void listenForShots(const std::optional<QString>& name);
    // Switches the link on or off ("skipPictavor"); the tray menu's item calls it.
    void toggleShots();
    // A message on the port: its id and data, validated before anything is read.
    void shotCallback(qint64 messageId, const QByteArray& data);
    // Saves the capture handed over under `uuid`; `change` is the clipboard change it made.
    void receiveShot(const QUuid& uuid, qint64 change);

    // --- Picture viewer (src/viewer): side preview, hover preview, gallery ---
    void stopPreview();
    void resetViewer();
    void layoutPreview(bool want);
    // The small stored image of a picture row (the live row's icon for the live row).
    QImage tiny(const ItemRow& row);
    void showPhoto(const std::optional<ItemRow>& row);
    void hoverRow(qint64 index);
    void applyHover(const std::optional<ItemRow>& row);
    void openRow(qint64 index);
    void doubleClick();
    void enterGallery();
    void exitGallery();
    void updateStrip();
    void pictureAt(qint64 index);
    void previousPicture();
    void nextPicture();
    void selectThumbnail(qint64 tag);
    void copyPicture();
    // Every key of the panel while the gallery is open; always consumed.
    bool galleryKey(QKeyEvent* event);
    // The full bytes of a picture row: the stored data, or the clipboard's for the live row
    // while it is unchanged and may be read. Empty when there are none.
    QByteArray pictureBytes(const ItemRow& row);
    // Shows a decoded picture, unless a newer one was asked for since.
    void applyDecoded(quint64 token, const QImage& picture, QSize pixels);

    // --- Starting with the login session (src/app/login_item.cpp) ---
    // The check mark of the tray menu's item kLoginItemTitle: the autostart entry exists and
    // the session will start it.
    bool startsAtLogin();
    // The item's action: writes or removes the autostart entry; a failure shows the panel
    // with its message.
    void toggleLogin();

    // --- Selection copy (src/selection) ---
    void copySelection();      // copies the selection of the application in front
    void cancelCopy();         // forgets a pending copy
    void finishPendingCopy();  // settles a pending copy before the panel opens
    // The observer of the user's own Ctrl+C and the permission it waits for
    // (src/selection/copy_tap.cpp).
    bool startCopyTap();  // true when the observer runs
    void stopCopyTap();
    bool waitingForCopyPermission();  // the shared Ctrl+C waits for its permission
    void retryPermission();           // polls for that permission
    void refreshPermission();         // reads it again when the panel opens
    void requestCopyPermission();     // asks for it
    // Switches accessibility on, opens the desktop's accessibility settings and tells the user
    // how it went (the header follows at once); a failure is left to the caller to tell when
    // `reportFailure` is false. True when this process is trusted afterwards.
    bool selectionAccess(bool reportFailure = true);
    // Starts a pending copy for the process (cancelling any earlier one); an excluded
    // application starts none.
    void beginCopy(qint64 change, qint64 pid, const QString& bundle, const QString& name);
    // One check of the pending copy against a clipboard, the process in front and the secure
    // input state; saves when the copied content has arrived.
    void checkCopyOn(Pasteboard& board, qint64 frontPid, bool secure);
    // Saves what another application copied (`change`: the count it was seen at) with its
    // name as source; on success the list shows it first. Reports the outcome either way.
    void saveCopied(Pasteboard& board, const QString& source, qint64 change, bool imagesOnly,
                    bool manual);
    // The six checks of the current pending copy.
    void scheduleCopy();
    // A plain Ctrl+C of the user, seen by the key observer.
    // changeBefore: the clipboard's count from before a copy seen as its change; -1 for a key.
    void observeCopy(qint64 changeBefore = -1);
    // Restarts a key observer that the desktop stopped.
    void resumeListening();
    // Remembers that this process sent a Ctrl+C, so the key observer does not take it for
    // the user's.
    void noteOwnCopyKeys();
    // Copies the text the application in front highlighted (the primary selection) to the
    // clipboard and saves it with the application's name, under the privacy rules. False,
    // with nothing done, when that application published no text of its own; true when the
    // copy was made or refused (the outcome reported either way).
    bool copyHighlighted(const RunningApplication& front);
    // copySelection once the shortcut's keys are released (or the deadline, on the uptime
    // clock, has passed), so the application in front has the keyboard again.
    void copySelectionWhenReleased(double deadline);
    // The paste into the remembered field once its window is in front again (or the deadline,
    // on the uptime clock, has passed); fallback when it cannot be delivered.
    // The paste goes into `element`, or, when there is none, is made with `keys`.
    void pasteWhenInFront(const RunningApplication& app,
                          const std::shared_ptr<AccessibleElement>& element,
                          std::optional<Keystroke> keys, qint64 change, double deadline,
                          const std::function<void()>& fallback);

    // --- Text recognition (src/ocr) ---
    void indexNext();         // recognises the next saved picture while the panel is open
    void toggleOCR(bool on);  // the panel's "OCR" box was switched
    // Stores a run's words (nullopt: the run failed) for picture `id` and goes on to the next.
    void finishReading(qint64 id, const std::optional<QString>& text);

    // --- Tray menu and preferences (src/app/status_menu.cpp) ---
    // Pops the tray menu up: under the sender when given, else at the tray item.
    void menu(QWidget* sender = nullptr);
    // The tray menu as it stands now, built afresh; the caller owns it.
    QMenu* statusMenu();
    // Asks on the panel, then deletes every unpinned item.
    void wipe();
    // Switches pasting straight into the application that was in front.
    void togglePaste();
    // Adds the application to the excluded list, or takes it out again.
    void exclude(const QString& bundle);

    // --- Browser rules (src/selection/browser.cpp) ---
    void chromeFocus();      // applies the browser rules when an application comes to the front
    void checkChromeMenu();  // settles a context-menu watch
    // True when the identifier is a browser's and its context-menu pictures are saved.
    bool chromeImagesEnabled(const QString& bundle);
    // A mouse-down seen while a browser with picture capture is in front.
    void chromeClick(const MouseEvent& event);
    // One check of a running watch against a clipboard, the application in front and the
    // secure input state.
    void checkChromeBoard(Pasteboard& board, const QString& bundle, qint64 pid, bool secure);
    void endChromeMenu();
    // Switches context-menu pictures for that browser identifier.
    void toggleChrome(const QString& bundle);

    // --- Accessibility answers the menu and the browser watch need (src/selection) ---
    bool accessibilityTrusted();  // this process may use accessibility
    bool passwordFieldFocused();  // a password field has the focus in the application in front

    // --- State, one struct per subsystem ---
    std::unique_ptr<Memory> store;  // the history; null until it opens
    // The panel: its views and their timers, the rows it lists, the live row, the pictures.
    PanelViews views;
    ListedRows listed;
    LiveRow live;
    Viewer viewer;
    // The global shortcuts and the tray item.
    RegisteredKeys registered;
    TrayStatus tray;
    // Copying from other applications and pasting into them.
    PendingCopy pendingCopy;
    CopyPermission permission;
    CopyTap tap;
    PasteTarget pasteTarget;
    BrowserWatch chrome;
    // The screenshot link, the pictures' text recognition, and the running copy itself.
    ShotLink shots;
    OcrIndexing indexing;
    Lifetime life;
    // Pictures' icons being made, saves held back by a busy history.
    SavesInFlight saving;

  private:
    PlatformServices sys;
};
