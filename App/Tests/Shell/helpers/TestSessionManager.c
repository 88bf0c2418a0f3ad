// A small XSMP session manager for the tests, on libSM's manager side. It listens on a local ICE
// socket of its own (/tmp/.ICE-unix/<its pid>; no TCP) and prints, one line each:
//   sm: listening <SESSION_MANAGER address>
//   sm: registered <client id>            (a new client; the manager then asks it to save)
//   sm: registered <client id> again      (a client that gave its earlier id)
//   sm: restart-command <client id> <argument>|<argument>|...
//   sm: closed <client id>
//   sm: restarted <pid>
// Commands, one a line on standard input:
//   end    ends the session as a log-out does: SaveYourself (both, shutdown), Die once every
//          client saved, and once every client closed, runs each one's RestartCommand with the
//          manager's environment and SESSION_MANAGER (its output goes to the manager's)
//   quit   Die to every client, and exits once they all closed and the programs it started ended
// The end of standard input is a quit.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

// Not in the headers: libICE's own switch for the transports it listens on.
extern int _IceTransNoListen(const char *protocol);

// maxClients sizes the client slots, ICE connections, remembered ids and started pids alike. A
// connection still setting up already takes a place among the connections.
enum { maxClients = 8, maxArguments = 32 };

// A slot is in use while sms is non-NULL. Its restart command outlives the close, because
// runRestartCommands reads it after the clients have gone; newClient wipes the slot when it is
// taken again.
typedef struct
{
    SmsConn sms;
    IceConn ice;
    char *id;
    int saved;
    // An argument vector for execvp. The extra element keeps a NULL at the end even with
    // maxArguments entries filled.
    char *restart[maxArguments + 1];
} Client;

static Client clients[maxClients];
// Every ICE connection taken, a client's or one still setting up.
static IceConn connections[maxClients];
// Copies of the ids given out, kept apart from the slots so that a restarted program can register
// again under its old one.
static char *knownIds[maxClients];
// Set from endSession until runRestartCommands; it makes a finished save lead to Die and the last
// close lead to the restarts.
static int ending;
static int quitting;
static pid_t started[maxClients];
static int startedCount;

static Client *clientOf(SmsConn sms)
{
    for (int i = 0; i < maxClients; ++i)
        if (clients[i].sms == sms)
            return &clients[i];
    return NULL;
}

static int liveClients(void)
{
    int count = 0;
    for (int i = 0; i < maxClients; ++i)
        count += clients[i].sms != NULL;
    return count;
}

static void clearRestart(Client *client)
{
    for (int i = 0; client->restart[i]; ++i) {
        free(client->restart[i]);
        client->restart[i] = NULL;
    }
}

// Decides whether an id offered by a client came from this manager's own run.
static int isKnown(const char *id)
{
    for (int i = 0; i < maxClients; ++i)
        if (knownIds[i] && strcmp(knownIds[i], id) == 0)
            return 1;
    return 0;
}

static void remember(const char *id)
{
    if (isKnown(id))
        return;
    for (int i = 0; i < maxClients; ++i)
        if (!knownIds[i]) {
            knownIds[i] = strdup(id);
            return;
        }
}

static Status registerClient(SmsConn sms, SmPointer data, char *previousId)
{
    (void)data;
    Client *client = clientOf(sms);
    // An id this manager never gave out is refused. Returning 0 makes libSM report it to the
    // client, which may then register afresh without one. The string is ours to free.
    if (previousId && !isKnown(previousId)) {
        free(previousId);
        return 0;
    }
    const int again = previousId != NULL;
    // Either string stays with the slot as its id, so it is not freed here; remember takes a copy
    // of its own.
    client->id = previousId ? previousId : SmsGenerateClientID(sms);
    if (!client->id)
        return 0;
    remember(client->id);
    SmsRegisterClientReply(sms, client->id);
    printf("sm: registered %s%s\n", client->id, again ? " again" : "");
    fflush(stdout);
    // A new client saves its state at once, so that its properties are known.
    if (!again)
        SmsSaveYourself(sms, SmSaveLocal, False, SmInteractStyleNone, False);
    return 1;
}

static void interactRequest(SmsConn sms, SmPointer data, int dialogType)
{
    (void)data;
    (void)dialogType;
    // Permission is given at once, with no queue among clients that ask together.
    SmsInteract(sms);
}

static void interactDone(SmsConn sms, SmPointer data, Bool cancelShutdown)
{
    (void)sms;
    (void)data;
    (void)cancelShutdown;
}

static void saveYourselfRequest(SmsConn sms, SmPointer data, int saveType, Bool shutdown, int interactStyle,
                                Bool fast, Bool global)
{
    (void)sms;
    (void)data;
    (void)saveType;
    (void)shutdown;
    (void)interactStyle;
    (void)fast;
    (void)global;
}

static void phase2Request(SmsConn sms, SmPointer data)
{
    (void)data;
    SmsSaveYourselfPhase2(sms);
}

// Runs for the save asked at registration as well as for the one at log-out; only the latter goes
// on to Die.
static void saveYourselfDone(SmsConn sms, SmPointer data, Bool success)
{
    (void)data;
    (void)success;
    Client *client = clientOf(sms);
    printf("sm: restart-command %s ", client->id ? client->id : "?");
    for (int i = 0; client->restart[i]; ++i)
        printf("%s%s", i ? "|" : "", client->restart[i]);
    printf("\n");
    fflush(stdout);
    client->saved = 1;
    if (!ending)
        return;
    // The last client to finish releases them all: with two clients, the first call finds the
    // other's saved still 0 and returns, and the second sends Die to both.
    for (int i = 0; i < maxClients; ++i)
        if (clients[i].sms && !clients[i].saved)
            return;
    for (int i = 0; i < maxClients; ++i)
        if (clients[i].sms)
            SmsDie(clients[i].sms);
}

static void setProperties(SmsConn sms, SmPointer data, int count, SmProp **properties)
{
    (void)data;
    Client *client = clientOf(sms);
    for (int i = 0; i < count; ++i) {
        if (strcmp(properties[i]->name, SmRestartCommand) == 0) {
            // A new RestartCommand replaces the old one whole. Clearing first also leaves NULL
            // after the last argument when the new command is shorter.
            clearRestart(client);
            for (int v = 0; v < properties[i]->num_vals && v < maxArguments; ++v)
                client->restart[v] = strndup(properties[i]->vals[v].value, properties[i]->vals[v].length);
        }
        // libSM hands over the properties and their array, so both are freed here, whether or not
        // the property was kept; strndup above made copies of the values.
        SmFreeProperty(properties[i]);
    }
    free(properties);
}

static void deleteProperties(SmsConn sms, SmPointer data, int count, char **names)
{
    (void)sms;
    (void)data;
    for (int i = 0; i < count; ++i)
        free(names[i]);
    free(names);
}

static void getProperties(SmsConn sms, SmPointer data)
{
    (void)data;
    // The reply is an empty list, even when a restart command is held for the client.
    SmsReturnProperties(sms, 0, NULL);
}

static void runRestartCommands(void);

static void forget(IceConn ice)
{
    for (int i = 0; i < maxClients; ++i)
        if (connections[i] == ice)
            connections[i] = NULL;
}

// Reached from the client's own close message and from the main loop when the connection fails.
// The printed id needs the slot, so the slot is only marked free at the end.
static void dropClient(Client *client)
{
    printf("sm: closed %s\n", client->id ? client->id : "?");
    fflush(stdout);
    IceConn ice = client->ice;
    SmsCleanUp(client->sms);
    // The table entry goes before the connection is closed, so that the main loop neither polls
    // nor touches a freed IceConn.
    forget(ice);
    // Without this, IceCloseConnection could negotiate with the other side first instead of
    // closing at once.
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
    client->sms = NULL;
    client->ice = NULL;
    // sms is already NULL here, so the count leaves this client out and reaches 0 on the last
    // close.
    if (ending && liveClients() == 0)
        runRestartCommands();
}

static void closeConnection(SmsConn sms, SmPointer data, int count, char **reasons)
{
    (void)data;
    SmFreeReasons(count, reasons);
    dropClient(clientOf(sms));
}

// libSM calls this when a client's session protocol setup arrives, before it registers; the id is
// therefore still NULL after this.
static Status newClient(SmsConn sms, SmPointer data, unsigned long *mask, SmsCallbacks *callbacks, char **failure)
{
    (void)data;
    Client *client = NULL;
    for (int i = 0; i < maxClients && !client; ++i)
        if (!clients[i].sms)
            client = &clients[i];
    // libSM frees the reason, hence a string from strdup and not a literal.
    if (!client) {
        *failure = strdup("too many clients");
        return 0;
    }
    memset(client, 0, sizeof *client);
    client->sms = sms;
    client->ice = SmsGetIceConnection(sms);
    // The client data pointers stay NULL, so the handlers find their slot through clientOf. A
    // callback added here needs its bit in the mask too.
    memset(callbacks, 0, sizeof *callbacks);
    callbacks->register_client.callback = registerClient;
    callbacks->interact_request.callback = interactRequest;
    callbacks->interact_done.callback = interactDone;
    callbacks->save_yourself_request.callback = saveYourselfRequest;
    callbacks->save_yourself_phase2_request.callback = phase2Request;
    callbacks->save_yourself_done.callback = saveYourselfDone;
    callbacks->close_connection.callback = closeConnection;
    callbacks->set_properties.callback = setProperties;
    callbacks->delete_properties.callback = deleteProperties;
    callbacks->get_properties.callback = getProperties;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask
        | SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask
        | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask
        | SmsGetPropertiesProcMask;
    return 1;
}

// Only programs on this computer, through the local socket.
static Bool localOnly(char *hostName)
{
    // The name starts with the transport: "local/somehost" passes, "tcp/somehost" and NULL do not.
    return hostName && strncmp(hostName, "local/", 6) == 0;
}

static void runRestartCommands(void)
{
    // Cleared first: the restarted programs join an ordinary session, and their later closes must
    // not start another round.
    ending = 0;
    for (int i = 0; i < maxClients; ++i) {
        if (!clients[i].restart[0])
            continue;
        const pid_t pid = fork();
        if (pid == 0) {
            // execvp returns only on failure. _exit then ends the child without running the
            // manager's exit handlers or flushing its copy of stdout.
            execvp(clients[i].restart[0], clients[i].restart);
            _exit(127);
        }
        if (pid > 0 && startedCount < maxClients)
            started[startedCount++] = pid;
        printf("sm: restarted %ld\n", (long)pid);
        fflush(stdout);
        // Freed in the parent only after the fork, as the child has its own copy; a later end
        // cannot run the same command twice.
        clearRestart(&clients[i]);
    }
}

static void endSession(void)
{
    ending = 1;
    int any = 0;
    for (int i = 0; i < maxClients; ++i) {
        if (clients[i].sms) {
            // The save made at registration left this at 1. Unless reset, the first client to
            // finish would look like the last.
            clients[i].saved = 0;
            SmsSaveYourself(clients[i].sms, SmSaveBoth, True, SmInteractStyleNone, False);
            any = 1;
        }
    }
    // With nobody connected no close will follow to trigger the restarts, so commands kept from
    // closed clients run now.
    if (!any)
        runRestartCommands();
}

static void quit(void)
{
    // Only the flag and the Die messages are set off here; the main loop goes on serving
    // connections until the clients have closed.
    quitting = 1;
    for (int i = 0; i < maxClients; ++i)
        if (clients[i].sms)
            SmsDie(clients[i].sms);
}

static void readCommand(void)
{
    char line[64];
    // fgets gives NULL at the end of input, which counts as quit. Other lines are matched by
    // prefix, so the newline needs no trimming, and unknown ones are ignored.
    if (!fgets(line, sizeof line, stdin)) {
        quit();
        return;
    }
    if (strncmp(line, "end", 3) == 0)
        endSession();
    else if (strncmp(line, "quit", 4) == 0)
        quit();
}

int main(void)
{
    // Writing to a client that has gone must give an error to handle, not kill the manager.
    signal(SIGPIPE, SIG_IGN);
    // Has to come before IceListenForConnections, which opens the transports still allowed.
    _IceTransNoListen("tcp");
    char error[256] = "";
    if (!SmsInitialize("Wendlow tests", "1.0", newClient, NULL, localOnly, sizeof error, error)) {
        fprintf(stderr, "sm: %s\n", error);
        return 1;
    }
    int listenCount = 0;
    IceListenObj *listeners = NULL;
    if (!IceListenForConnections(&listenCount, &listeners, sizeof error, error)) {
        fprintf(stderr, "sm: %s\n", error);
        return 1;
    }
    for (int i = 0; i < listenCount; ++i)
        IceSetHostBasedAuthProc(listeners[i], localOnly);
    char *address = IceComposeNetworkIdList(listenCount, listeners);
    // The programs it restarts find it as every client of a session does.
    setenv("SESSION_MANAGER", address, 1);
    printf("sm: listening %s\n", address);
    fflush(stdout);
    free(address);

    for (;;) {
        if (quitting && liveClients() == 0)
            break;
        // Laid out as standard input, then the listeners, then one entry for each connection slot.
        // With one listener, connections[3] is at fds[1 + 1 + 3], which is fds[5].
        struct pollfd fds[1 + 8 + maxClients];
        const int listening = listenCount < 8 ? listenCount : 8;
        int count = 0;
        // poll skips a negative descriptor. After quit, an input at its end would otherwise stay
        // ready and make the loop spin.
        fds[count++] = (struct pollfd){.fd = quitting ? -1 : STDIN_FILENO, .events = POLLIN};
        for (int i = 0; i < listening; ++i)
            fds[count++] = (struct pollfd){.fd = IceGetListenConnectionNumber(listeners[i]), .events = POLLIN};
        // Empty slots get -1 instead of being left out, which keeps the index arithmetic below
        // valid.
        for (int i = 0; i < maxClients; ++i)
            fds[count++] = (struct pollfd){.fd = connections[i] ? IceConnectionNumber(connections[i]) : -1, .events = POLLIN};
        if (poll(fds, (nfds_t)count, -1) < 0)
            continue;
        // Any event counts, not just POLLIN, since a closed pipe may report only a hang-up.
        if (fds[0].revents)
            readCommand();
        for (int i = 0; i < listening; ++i) {
            if (!(fds[1 + i].revents & POLLIN))
                continue;
            IceAcceptStatus status;
            // Accepting only begins the setup; the IceProcessMessages calls below carry it on
            // until newClient runs.
            IceConn ice = IceAcceptConnection(listeners[i], &status);
            // Storing the connection sets ice to NULL, which ends the loop; if it is still set
            // afterwards, the table was full and the connection is closed.
            for (int c = 0; ice && c < maxClients; ++c)
                if (!connections[c]) {
                    connections[c] = ice;
                    ice = NULL;
                }
            if (ice)
                IceCloseConnection(ice);
        }
        for (int i = 0; i < maxClients; ++i) {
            IceConn ice = connections[i];
            // A connection accepted in this same round still has -1 in fds and waits for the next
            // poll. One dropped meanwhile is NULL.
            if (fds[1 + listening + i].fd < 0 || !fds[1 + listening + i].revents || !ice)
                continue;
            const IceProcessMessagesStatus status = IceProcessMessages(ice, NULL, NULL);
            // If a callback closed the connection, dropClient has already emptied the entry and
            // ice must not be used again.
            if (status == IceProcessMessagesSuccess || connections[i] != ice)
                continue;
            // Gone without a close: a client is dropped, a connection still setting up closed.
            Client *client = NULL;
            for (int c = 0; c < maxClients; ++c)
                if (clients[c].ice == ice)
                    client = &clients[c];
            if (client) {
                dropClient(client);
            } else {
                connections[i] = NULL;
                // After an I/O error the connection is still ours to close; with the closed status
                // libICE has already disposed of it.
                if (status == IceProcessMessagesIOError) {
                    IceSetShutdownNegotiation(ice, False);
                    IceCloseConnection(ice);
                }
            }
        }
    }
    // Holds the manager's own exit back until the programs it restarted have ended.
    for (int i = 0; i < startedCount; ++i)
        waitpid(started[i], NULL, 0);
    return 0;
}
