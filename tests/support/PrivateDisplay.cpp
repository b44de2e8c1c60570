/*
 * Reruns the current gtest test in a child copy of this program that draws on its own Xvfb server,
 * optionally under openbox, with each server held by a Companion that ends it with the run or with
 * this process; the child's exit and output decide the test here. In the child, input reaches the
 * X server through xdotool, and PageMovesBeforeMapping reads raw xcb events to count moves of
 * wizard pages that the server reports while a page is neither mapped nor reparented by a window
 * manager.
 */
#include "PrivateDisplay.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>
#include <QWindow>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/prctl.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

// Set only in the child's environment; OnPrivateDisplay tells child from parent by it.
constexpr char kOnPrivateDisplay[] = "PELBROOK_PRIVATE_DISPLAY";
// Twenty seconds of silence end each wait for a companion's output.
constexpr int kStartTimeoutMs = 20000;

// A process that this one starts and ends: on every way out of the scope
// that owns it, and through the kernel when this process dies unasked
// (a crash, or a time-out's kill), so no server outlives its test.
class Companion
{
public:
    explicit Companion(const QProcessEnvironment& environment, const QString& logFile = QString())
    {
        const pid_t parent = getpid();
        m_process.setProcessEnvironment(environment);
        // Runs in the child after fork: the kernel sends SIGKILL when the parent dies, and if the
        // parent died before prctl took effect, getppid no longer matches and the child quits.
        m_process.setChildProcessModifier([parent] {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(1);
        });
        if (!logFile.isEmpty())
            m_process.setStandardErrorFile(logFile);
    }
    ~Companion()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        // A server ended gently removes its lock and socket.
        m_process.terminate();
        // Five seconds for a gentle end, then a kill and up to five more.
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    Companion(const Companion&) = delete;
    Companion& operator=(const Companion&) = delete;

    QProcess& Process() { return m_process; }

    // Starts the program and waits for the first line of its standard output
    // that is wanted; empty when none came.
    QString StartAndWaitForLine(const QString& program, const QStringList& arguments,
                                const std::function<bool(const QString&)>& wanted)
    {
        m_process.start(program, arguments);
        QByteArray output;
        // A partial line stays buffered until its newline arrives; each line is trimmed before the
        // test, for example "99\n" becomes "99".
        while (m_process.waitForReadyRead(kStartTimeoutMs)) {
            output += m_process.readAllStandardOutput();
            for (qsizetype end = output.indexOf('\n'); end >= 0; end = output.indexOf('\n')) {
                const QString line = QString::fromLocal8Bit(output.left(end)).trimmed();
                output.remove(0, end + 1);
                if (wanted(line))
                    return line;
            }
        }
        // Reached when the program ends or stays silent before any wanted line.
        return QString();
    }

private:
    QProcess m_process;
};

xcb_connection_t* QtConnection()
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // Null when Qt runs on a platform other than X11.
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t RootWindow(xcb_connection_t* connection)
{
    // The first screen's root; Xvfb is started here with a single screen.
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

bool HasProgram(const QString& name)
{
    if (!QStandardPaths::findExecutable(name).isEmpty())
        return true;
    // Records a failure without stopping the test; the caller then returns early.
    ADD_FAILURE() << name.toStdString() << " is missing: scripts/setup.sh installs it";
    return false;
}

void Xdotool(const QStringList& arguments)
{
    QString output;
    const int code = RunTool(QStringLiteral("xdotool"), arguments, &output);
    // A non-zero exit records a failure with the command and its output, but the test goes on.
    EXPECT_EQ(code, 0) << "xdotool " << arguments.join(u' ').toStdString() << ": " << output.toStdString();
}

} // namespace

// gtest finds this printer by argument-dependent lookup and uses it to name the parameter in its
// output.
void PrintTo(WindowManager windowManager, std::ostream* out)
{
    *out << (windowManager == WindowManager::Openbox ? "openbox" : "no window manager");
}

bool OnPrivateDisplay()
{
    return qEnvironmentVariableIsSet(kOnPrivateDisplay);
}

void RunOnPrivateDisplay(WindowManager windowManager)
{
    const bool openbox = windowManager == WindowManager::Openbox;
    // A missing tool records a failure and the run is skipped.
    if (!HasProgram(QStringLiteral("Xvfb")) || !HasProgram(QStringLiteral("xdotool"))
        || (openbox && !HasProgram(QStringLiteral("openbox"))))
        return;
    const QString root = SandboxPath(QStringLiteral("display"));
    // These folders become the child's TMPDIR, XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_CACHE_HOME.
    for (const char* folder : {"tmp", "data", "config", "cache"})
        QDir(root).mkpath(QLatin1String(folder));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The program's own settings and the window manager's stay in the sandbox.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));

    // Xvfb takes the first free display number and writes it out once it
    // accepts clients; side by side test programs never meet.
    Companion server(environment, root + QStringLiteral("/Xvfb.log"));
    // -displayfd 1 makes Xvfb print the chosen display number on standard output; the first line
    // that parses as an unsigned number is taken, for example "1" gives DISPLAY ":1".
    const QString number = server.StartAndWaitForLine(
        QStringLiteral("Xvfb"),
        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
         QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x1024x24")},
        [](const QString& line) {
            bool isNumber = false;
            line.toUInt(&isNumber);
            return isNumber;
        });
    // A failed ASSERT returns from here, and the Companion's destructor ends Xvfb.
    ASSERT_FALSE(number.isEmpty()) << "Xvfb did not start; see " << root.toStdString() << "/Xvfb.log";
    environment.insert(QStringLiteral("DISPLAY"), u':' + number);

    // The window manager runs before the program starts, as on a desktop; it
    // runs its start-up command once it manages the screen.
    std::unique_ptr<Companion> manager;
    // openbox runs "echo managing" once it manages the screen, and that line on its captured
    // output is the sign of readiness.
    if (openbox) {
        manager = std::make_unique<Companion>(environment, root + QStringLiteral("/openbox.log"));
        const QString ready = manager->StartAndWaitForLine(
            QStringLiteral("openbox"),
            {QStringLiteral("--sm-disable"), QStringLiteral("--startup"), QStringLiteral("echo managing")},
            [](const QString& line) { return line == QLatin1String("managing"); });
        ASSERT_FALSE(ready.isEmpty()) << "openbox did not start; see " << root.toStdString() << "/openbox.log";
    }

    // A fresh start of its own: the single-instance lock, the temporary
    // folder and the log are not this process's.
    environment.insert(QLatin1String(kOnPrivateDisplay), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("PELBROOK_TEST_SANDBOX"), root);
    environment.insert(QStringLiteral("TMPDIR"), root + QStringLiteral("/tmp"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Locals end in reverse order: the run, then openbox, then Xvfb.
    Companion run(environment);
    run.Process().setProcessChannelMode(QProcess::MergedChannels);
    // The filter selects exactly this test, as Suite.Name.
    run.Process().start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--gtest_filter=%1.%2").arg(QLatin1String(test->test_suite_name()),
                                                                    QLatin1String(test->name()))});
    // Up to 240 seconds; merged channels put gtest's summary and any crash report in one text.
    const bool finished = run.Process().waitForFinished(240000);
    const QByteArray output = run.Process().readAll();
    // Passing needs a normal exit, code 0 and gtest's line for one passed test, so a child that
    // ran no test fails too.
    if (!finished || run.Process().exitStatus() != QProcess::NormalExit || run.Process().exitCode() != 0
        || !output.contains("[  PASSED  ] 1 test"))
        ADD_FAILURE() << "the run on the private display failed:\n" << output.toStdString();
}

void TypeText(const QString& text)
{
    // 20 ms between keys; "--" ends the options, so text starting with a dash is typed too.
    Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("--"), text});
}

void PressKeys(const QString& keys)
{
    // Blanks separate key arguments, and runs of blanks give no empty names.
    Xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("20")}
            + keys.split(u' ', Qt::SkipEmptyParts));
}

void ClickOn(QWidget* widget)
{
    ASSERT_NE(widget, nullptr);
    QWidget* window = widget->window();
    // Waits through WaitFor until the window has a native window that the server has exposed.
    WaitFor([window] { return window->windowHandle() && window->windowHandle()->isExposed(); });
    // Placed against the window as the X server has it: under openbox, Qt can
    // reckon a page that the window manager placed to stand at (0, 0).
    const QPoint centre = widget->mapTo(window, widget->rect().center());
    // --sync waits until the pointer has arrived before the click; --window makes the point
    // relative to the window.
    Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"),
             QString::number(window->winId()), QString::number(centre.x()), QString::number(centre.y()),
             QStringLiteral("click"), QStringLiteral("1")});
    MovePointerAway();
}

void MovePointerAway()
{
    // The root window's (0, 0).
    Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("0"), QStringLiteral("0")});
}

QString InputFocusWindow()
{
    QString output;
    RunTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus"), QStringLiteral("-f")}, &output);
    return output.trimmed();
}

QRect ScreenGeometry(QWidget* window)
{
    QString output;
    // --shell prints lines such as "X=10"; a failed call gives an empty QRect, and a missing key
    // reads as 0.
    if (RunTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
                                            QString::number(window->winId())}, &output) != 0)
        return QRect();
    QMap<QString, int> values;
    for (const QString& line : output.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype equals = line.indexOf(u'=');
        // equals > 0 skips lines without a key before the "=".
        if (equals > 0)
            values.insert(line.left(equals), line.mid(equals + 1).toInt());
    }
    return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
                 values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
}

void DragWindow(QWidget* window, const QPoint& grab, const QPoint& delta)
{
    // Screen position from the X server plus grab in the window's coordinates: a window at (100,
    // 50) grabbed at (10, 5) and moved by (30, 0) goes from (110, 55) to (140, 55).
    const QPoint from = ScreenGeometry(window).topLeft() + grab;
    const QPoint to = from + delta;
    Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(from.x()),
             QString::number(from.y()), QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"),
             QStringLiteral("--sync"), QString::number(to.x()), QString::number(to.y()), QStringLiteral("mouseup"),
             QStringLiteral("1")});
    MovePointerAway();
}

void FocusRootWindow()
{
    xcb_connection_t* connection = QtConnection();
    // A failed ASSERT returns from this function at once.
    ASSERT_NE(connection, nullptr) << "not on X";
    Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(RootWindow(connection))});
}

PageMovesBeforeMapping::PageMovesBeforeMapping()
{
    // The filter is active exactly while this object lives; the destructor removes it.
    qApp->installNativeEventFilter(this);
}

PageMovesBeforeMapping::~PageMovesBeforeMapping()
{
    qApp->removeNativeEventFilter(this);
}

bool PageMovesBeforeMapping::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    xcb_connection_t* connection = QtConnection();
    // Only xcb events are examined, and the filter never consumes one: it returns false
    // throughout.
    if (eventType != "xcb_generic_event_t" || !connection)
        return false;
    // A report that a window manager sends itself has the top bit set; the
    // server's own are the ones that make Qt ask where the window stands.
    switch (static_cast<const xcb_generic_event_t*>(message)->response_type) {
    case XCB_MAP_NOTIFY:
        m_mapped.insert(static_cast<const xcb_map_notify_event_t*>(message)->window);
        break;
    case XCB_UNMAP_NOTIFY:
        m_mapped.erase(static_cast<const xcb_unmap_notify_event_t*>(message)->window);
        break;
    case XCB_REPARENT_NOTIFY: {
        const auto* reparent = static_cast<const xcb_reparent_notify_event_t*>(message);
        // Reparenting to the root means a window manager let the window go; any other parent, a
        // frame, counts as managed.
        if (reparent->parent == RootWindow(connection))
            m_managed.erase(reparent->window);
        else
            m_managed.insert(reparent->window);
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto* configure = static_cast<const xcb_configure_notify_event_t*>(message);
        const QWidget* page = QWidget::find(configure->window);
        // event equals window only in the report addressed to the window itself, not in copies for
        // watchers of its parent; QWidget::find gives the widget behind the window id.
        if (configure->event == configure->window && page && page->inherits("CWizardPage")
            && !m_mapped.contains(configure->window) && !m_managed.contains(configure->window))
            ++m_count;
        break;
    }
    default:
        break;
    }
    return false;
}
