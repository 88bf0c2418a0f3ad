/*
 * Fetches the files of a model one after another, checks each by size and hash, and puts the
 * finished set in place. start() settles what needs no network and prepares the folder; nextFile()
 * then sends one request, readAvailable() writes the data as it comes, and fileFinished() verifies
 * the file and returns to nextFile() until install() runs. Normally the files gather in a staging
 * folder that is renamed at the end; in place, they go straight into the model folder and are
 * recorded one by one. A run ends in succeed() or fail(), which both emit finished().
 */
#include "ModelDownload.h"

#include "ModelFolder.h"
#include "ModelLibrary.h"
#include "NetworkState.h"
#include "Utils/Log.h"
#include "Utils/PrivateFolder.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr auto stagingManifestName = "wendlow-staging.json";

DownloadError posixError(int code, const QString &detail)
{
    return DownloadError::make(DownloadError::Domain::posix, code, detail);
}

// A file step that failed, with the errno underneath.
DownloadError fileError(DownloadError::FileCode code, const QString &detail, int errnoCode)
{
    return DownloadError::make(DownloadError::Domain::file, code, detail,
                               std::make_shared<DownloadError>(posixError(errnoCode, {})));
}

// The folder that holds a model folder whose path ends in a name of its own; none for a path
// ending in "/", "/." or "/..", which names that folder itself or one above it.
QString holderOf(const QString &folder)
{
    // Looks at the text as given, because cleanPath() would hide the ending. "/a/models/small"
    // gives "/a/models", while "/a/models/" gives an empty string instead of "/a".
    const QString last = folder.section(QLatin1Char('/'), -1);
    if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String(".."))
        return {};
    return QFileInfo(QDir::cleanPath(folder)).path();
}

// The proxy of this computer for every request: https_proxy, http_proxy and no_proxy, or the
// desktop's proxy settings, as the system's proxy lookup reads them. Set on each download's own
// manager, so that no application-wide proxy setting can send a download past a firewall's proxy.
class SystemProxies : public QNetworkProxyFactory
{
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        return systemProxyForQuery(query);
    }
};

} // namespace

// For an in-place download m_staging is the model folder itself, so the code that fetches and
// checks files serves both modes. The holder comes from the uncleaned path, since holderOf() must
// see how it ends.
ModelDownload::ModelDownload(const QUrl &base, const QString &folder, const ModelManifest &manifest,
                             Options options, QObject *parent)
    : QObject(parent)
    , m_base(base)
    , m_folder(QDir::cleanPath(folder))
    , m_modelsFolder(holderOf(folder))
    , m_staging(options.inPlace ? QDir::cleanPath(folder) : stagingFolder(folder))
    , m_manifest(manifest)
    , m_options(std::move(options))
{
    if (!m_options.isOffline)
        m_options.isOffline = &NetworkState::isOfflineFor;
}

ModelDownload::~ModelDownload()
{
    if (m_reply) {
        // Disconnected first, because abort() emits finished() and fileFinished() must not run on
        // an object that is being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
    }
    closePart();
}

QString ModelDownload::partName(const QString &name)
{
    return name + QLatin1String(".part");
}

// Makes a hidden sibling: "/a/models/small" gives "/a/models/.small.partial". Both share one
// parent folder, so install() can swap them with a plain rename.
QString ModelDownload::stagingFolder(const QString &folder)
{
    const QFileInfo info(QDir::cleanPath(folder));
    return info.path() + QLatin1String("/.") + info.fileName() + QLatin1String(".partial");
}

void ModelDownload::start()
{
    if (m_running)
        return;
    m_running = true;
    // Clears what an earlier run left, so the same object can be started again after a failure or
    // a cancellation.
    m_error.reset();
    m_failure.reset();
    m_cancelled = false;
    // Refusals here call fail() directly, so finished() can be emitted before start() returns.
    if (!ModelLibrary::isAcceptableBase(m_base))
        return fail(DownloadError::make(DownloadError::Domain::address, 0, m_base.scheme()));
    if (const QString problem = m_manifest.namingProblem(); !problem.isEmpty()) {
        qCWarning(logSpeech, "Model download refused: %s", qPrintable(problem));
        return fail(DownloadError::make(DownloadError::Domain::address, 0, problem));
    }
    // Without a holder there is no folder to confine the removals to, so the run stops before
    // anything is deleted.
    if (m_modelsFolder.isEmpty()) {
        qCWarning(logSpeech, "Model download refused: the model folder's path ends in no name of its own");
        return fail(DownloadError::make(DownloadError::Domain::file, DownloadError::cannotMoveFile,
                                        QStringLiteral("model folder")));
    }
    if (m_options.inPlace ? ModelFolder::allVerified(m_folder, m_manifest)
                          : ModelFolder::isComplete(m_folder, m_manifest))
        return succeed();
    // Files put there by hand may complete the model without a network, so being offline is no
    // reason to stop yet when there are some.
    const bool placed = hasPlacedFiles();
    if (!placed && m_options.isOffline(m_base))
        return fail(DownloadError::make(DownloadError::Domain::offline, 0));
    // Files kept from an earlier run count only for the same files at the same revision.
    const QString stagedManifest = m_staging + QLatin1String("/") + QLatin1String(stagingManifestName);
    QFile kept(stagedManifest);
    // In place there is no staging manifest to compare. Otherwise a manifest that is absent,
    // unreadable or different means that the staging folder is cleared and started anew.
    const bool sameFiles = m_options.inPlace
        || (kept.open(QIODevice::ReadOnly) && ModelManifest::fromJson(kept.readAll()) == m_manifest);
    kept.close();
    if (!sameFiles && !ModelFolder::removeInside(m_modelsFolder, m_staging))
        return fail(DownloadError::make(DownloadError::Domain::file, DownloadError::cannotMoveFile,
                                        QStringLiteral("staging folder")));
    // Cleared so that an old value is not taken for the cause. If a step fails without setting
    // errno, EACCES is reported.
    errno = 0;
    // The first download can come before the store has made the data folder: every folder it
    // makes is private, as the store's own.
    if (!PrivateFolder::create(m_staging) || (!sameFiles && !writeStagingManifest(stagedManifest))) {
        const int code = errno ? errno : EACCES;
        return fail(fileError(DownloadError::cannotCreateFile, QStringLiteral("staging folder"), code));
    }
    if (placed) {
        if (const auto refused = takePlacedFiles())
            return fail(*refused);
        // Asked again now that the placed files are in: offline is an error only if something is
        // still to be fetched.
        if (!hasEveryFile() && m_options.isOffline(m_base))
            return fail(DownloadError::make(DownloadError::Domain::offline, 0));
    }
    if (!m_network) {
        m_network = new QNetworkAccessManager(this);
        // Redirects may not lead from https down to http.
        m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        // The manager takes ownership of the factory.
        m_network->setProxyFactory(new SystemProxies);
    }
    m_done = 0;
    // nextFile() counts up before it looks, so the first file is number 0.
    m_index = -1;
    nextFile();
}

QList<ModelFile> ModelDownload::placedFiles() const
{
    QList<ModelFile> placed;
    // A staged download's model folder holds files of its own only under a marker (another
    // revision's, which the new model replaces); without one, the files were put there by hand.
    if (!m_options.inPlace && QFileInfo::exists(m_folder + QLatin1Char('/') + QLatin1String(ModelFolder::markerName)))
        return placed;
    for (const ModelFile &file : m_manifest.files) {
        if (!QFileInfo(m_folder + QLatin1Char('/') + file.name).isFile())
            continue;
        // In place, a file counts as placed while it has no record of being verified. For a staged
        // download it counts only while staging has no file of that name, so a staged copy is not
        // replaced.
        if (m_options.inPlace ? !ModelFolder::isRecorded(m_folder, m_manifest, file)
                              : !QFileInfo::exists(m_staging + QLatin1Char('/') + file.name))
            placed << file;
    }
    return placed;
}

bool ModelDownload::hasPlacedFiles() const
{
    return !placedFiles().isEmpty();
}

std::optional<DownloadError> ModelDownload::takePlacedFiles()
{
    // Every placed file is checked, so that one refusal names every bad copy and leaves none.
    std::optional<DownloadError> firstRefusal;
    QStringList removed;
    bool allRemoved = true;
    // The list is built once before the loop, so moving and deleting files below does not disturb
    // the walk.
    for (const ModelFile &file : placedFiles()) {
        const QString path = m_folder + QLatin1Char('/') + file.name;
        // A copy that fails the check is deleted, so the next start() no longer finds it and
        // fetches the file instead. Good copies are still taken over in the same pass, even when
        // another one is refused.
        if (auto refused = ModelFolder::check(path, file)) {
            if (QFile::remove(path))
                removed << file.name;
            else
                allRemoved = false;
            if (!firstRefusal)
                firstRefusal = refused;
            continue;
        }
        if (m_options.inPlace) {
            if (const int code = ModelFolder::recordVerified(m_folder, m_manifest, file))
                return posixError(code, QStringLiteral("completion marker"));
            continue;
        }
        const QString target = m_staging + QLatin1Char('/') + file.name;
        if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) != 0)
            return fileError(DownloadError::cannotMoveFile, file.name, errno);
    }
    // The copies are named as removed only when every bad one is gone.
    if (!firstRefusal || !allRemoved)
        return firstRefusal;
    // Two bad copies that were both deleted give one error with the first one's code and both
    // names. If either could not be deleted, the plain first refusal was returned above.
    return DownloadError::refused(DownloadError::VerificationCode(firstRefusal->code), removed);
}

bool ModelDownload::hasEveryFile() const
{
    return ModelFolder::hasAllFiles(m_staging, m_manifest);
}

void ModelDownload::cancel()
{
    if (!m_running)
        return;
    // Set before abort(), whose finished() signal leads to fileFinished(), where this flag decides
    // how the run ends.
    m_cancelled = true;
    if (m_reply)
        m_reply->abort(); // ends in fileFinished()
    else
        fail(DownloadError::make(DownloadError::Domain::cancelled, 0));
}

void ModelDownload::nextFile()
{
    for (++m_index; m_index < m_manifest.files.size(); ++m_index) {
        const ModelFile &file = m_manifest.files.at(m_index);
        const QFileInfo kept(m_staging + QLatin1Char('/') + file.name);
        // In staging the right size is enough, because a file gets its final name only after its
        // check. In place the name proves nothing, so a verification record is needed too.
        if (kept.isFile() && kept.size() == file.size
            && (!m_options.inPlace || ModelFolder::isVerified(m_folder, m_manifest, file))) {
            // Kept files count as done for the progress: with a kept first file of 100 bytes, the
            // download begins at 100.
            m_done += file.size;
            continue;
        }
        // Whatever stands under the name did not pass, so it is cleared before the file is fetched
        // again.
        QFile::remove(kept.filePath());
        break;
    }
    reportProgress();
    if (m_index >= m_manifest.files.size())
        return install();

    const ModelFile &file = m_manifest.files.at(m_index);
    const QString part = m_staging + QLatin1Char('/') + partName(file.name);
    // A partial file is not resumed; each request starts again from the first byte, as the fresh
    // hash below requires.
    QFile::remove(part);
    m_fd = ::open(QFile::encodeName(part).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (m_fd < 0) {
        // Saved at once, since the calls that build the error could change errno.
        const int code = errno;
        return fail(fileError(DownloadError::cannotCreateFile, file.name, code));
    }
    m_received = 0;
    // The hash is begun anew for each file, and startHash() has to run before the first data is
    // added.
    m_hash.emplace(file.hashAlgorithm());
    file.startHash(*m_hash);
    m_failure.reset();
    QNetworkRequest request(ModelLibrary::fileAddress(m_base, m_manifest, file));
    request.setTransferTimeout(m_options.stallTimeoutMs);
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &ModelDownload::readAvailable);
    connect(m_reply, &QNetworkReply::finished, this, &ModelDownload::fileFinished);
}

bool ModelDownload::checkStatus(QNetworkReply *reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A reply without an HTTP status passes here, as when the connection failed before an answer;
    // fileFinished() then judges it by its network error. Other success codes such as 206 are
    // refused, because only a whole file is expected.
    if (!status.isValid() || status.toInt() == 200)
        return true;
    m_failure = DownloadError::make(DownloadError::Domain::http, status.toInt(),
                                    m_manifest.files.at(m_index).name);
    return false;
}

void ModelDownload::readAvailable()
{
    // After a failure is noted, later data is ignored while the reply comes to its end.
    if (!m_reply || m_failure)
        return;
    // An answer other than 200 ends by itself; its body is never written.
    if (!consume(m_reply) && m_failure->domain != DownloadError::Domain::http)
        m_reply->abort(); // ends in fileFinished()
}

// Takes whatever has arrived so far. It runs on each readyRead and once more from fileFinished(),
// which picks up bytes that came with the end of the reply. On false, m_failure says why.
bool ModelDownload::consume(QNetworkReply *reply)
{
    if (!checkStatus(reply))
        return false;
    const QByteArray data = reply->readAll();
    if (data.isEmpty())
        return true;
    const ModelFile &file = m_manifest.files.at(m_index);
    // Checked before writing, so the part file does not outgrow the stated size. With a size of
    // 1000 and 900 received, 100 more bytes pass and 200 are refused.
    if (m_received + data.size() > file.size) {
        m_failure = DownloadError::make(DownloadError::Domain::verification, DownloadError::wrongSize, file.name);
        return false;
    }
    if (!writeAll(data.constData(), data.size()))
        return false;
    // Hash and count follow a complete write, so both describe what is in the file.
    m_hash->addData(data);
    m_received += data.size();
    reportProgress();
    return true;
}

bool ModelDownload::writeAll(const char *data, qint64 size)
{
    while (size > 0) {
        // write() may take less than it was given: if 600 of 1000 bytes go in, the loop repeats
        // with the other 400. An interrupted call is simply tried again.
        const ssize_t n = ::write(m_fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            m_failure = posixError(errno, m_manifest.files.at(m_index).name);
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

void ModelDownload::closePart()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        // Marks the descriptor as closed, so closePart() can be called again from fail() or the
        // destructor without closing a number that is in use elsewhere.
        m_fd = -1;
    }
}

void ModelDownload::fileFinished()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    // Cleared first, so that a late signal or a cancel() does not act on a reply that has ended.
    // The object itself is deleted later because this runs inside its own signal.
    m_reply = nullptr;
    reply->deleteLater();
    const ModelFile file = m_manifest.files.at(m_index);
    const QString part = m_staging + QLatin1Char('/') + partName(file.name);
    const auto failWith = [&](const DownloadError &error) {
        closePart();
        QFile::remove(part);
        fail(error);
    };

    // The order of these checks matters. cancel() and readAvailable() both abort the reply, which
    // leaves a network error behind, so the real cause has to be looked at before that error.
    if (m_cancelled)
        return failWith(DownloadError::make(DownloadError::Domain::cancelled, 0));
    if (m_failure)
        return failWith(*m_failure);
    // Codes below ContentAccessDenied are connection and proxy errors. Those from there on usually
    // come from an HTTP answer, and checkStatus() reports them by their status instead.
    if (reply->error() != QNetworkReply::NoError && reply->error() < QNetworkReply::ContentAccessDenied) {
        if (m_options.isOffline(m_base))
            return failWith(DownloadError::make(DownloadError::Domain::offline, 0, reply->errorString()));
        // A transfer time-out aborts the reply like a cancellation; it is a time-out here.
        const int code = reply->error() == QNetworkReply::OperationCanceledError
            ? QNetworkReply::TimeoutError : reply->error();
        return failWith(DownloadError::make(DownloadError::Domain::network, code, reply->errorString()));
    }
    if (!checkStatus(reply))
        return failWith(*m_failure);
    if (reply->error() != QNetworkReply::NoError)
        return failWith(DownloadError::make(DownloadError::Domain::network, reply->error(), reply->errorString()));
    if (!consume(reply))
        return failWith(*m_failure);

    if (::fsync(m_fd) != 0 || ::close(m_fd) != 0) {
        const int code = errno;
        m_fd = -1;
        QFile::remove(part);
        return fail(posixError(code, file.name));
    }
    m_fd = -1;
    // consume() already refuses extra bytes, so a difference here means that the transfer ended
    // short.
    if (m_received != file.size) {
        QFile::remove(part);
        return fail(DownloadError::make(DownloadError::Domain::verification, DownloadError::wrongSize, file.name));
    }
    if (m_hash->hexResult() != file.hash()) {
        QFile::remove(part);
        return fail(DownloadError::make(DownloadError::Domain::verification, DownloadError::wrongHash, file.name));
    }
    // The final name is given only now that size and hash have passed. nextFile() relies on this
    // when a later run finds the file in staging.
    const QString target = m_staging + QLatin1Char('/') + file.name;
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0) {
        const int code = errno;
        QFile::remove(part);
        return fail(fileError(DownloadError::cannotMoveFile, file.name, code));
    }
    // Recorded after the rename, since the record speaks of the file under its final name.
    if (m_options.inPlace) {
        if (const int code = ModelFolder::recordVerified(m_folder, m_manifest, file))
            return fail(posixError(code, QStringLiteral("completion marker")));
    }
    // The file's bytes move from m_received to m_done together, so the progress does not count
    // them twice.
    m_done += file.size;
    m_received = 0;
    nextFile();
}

// Stores which files the staging folder is for; start() compares it with the wanted manifest
// before it reuses anything. A short write counts as failure.
bool ModelDownload::writeStagingManifest(const QString &path)
{
    QFile file(path);
    const QByteArray json = m_manifest.toJson();
    return file.open(QIODevice::WriteOnly) && file.write(json) == json.size() && file.flush();
}

void ModelDownload::install()
{
    if (m_options.inPlace)
        return succeed();
    // The staging manifest belongs to the unfinished state and must not travel into the model
    // folder.
    QFile::remove(m_staging + QLatin1String("/") + QLatin1String(stagingManifestName));
    // Only the model's own files move into place; a leftover of anything else stays behind.
    if (!ModelFolder::removeInside(m_modelsFolder, m_folder))
        return fail(DownloadError::make(DownloadError::Domain::file, DownloadError::cannotMoveFile,
                                        QStringLiteral("model folder")));
    // Moves all the files in one step. A folder can be renamed onto another only if that one is
    // empty, which is why the old model folder is removed first.
    if (std::rename(QFile::encodeName(m_staging).constData(), QFile::encodeName(m_folder).constData()) != 0) {
        const int code = errno;
        return fail(fileError(DownloadError::cannotMoveFile, QStringLiteral("model folder"), code));
    }
    if (const int code = ModelFolder::writeMarker(m_folder, m_manifest)) {
        // Back to staging: the model folder never holds an unmarked model.
        std::rename(QFile::encodeName(m_folder).constData(), QFile::encodeName(m_staging).constData());
        return fail(posixError(code, QStringLiteral("completion marker")));
    }
    succeed();
}

void ModelDownload::reportProgress()
{
    const qint64 total = m_manifest.totalBytes();
    // With 100 bytes done, 50 received and a total of 400 this reports 0.375. A total of zero
    // reports 1.0 instead of dividing by it.
    Q_EMIT progress(total > 0 ? qMin(1.0, double(m_done + m_received) / double(total)) : 1.0);
}

void ModelDownload::succeed()
{
    // Cleared before the signals go out, so a listener sees the run as ended and may call start()
    // again.
    m_running = false;
    m_error.reset();
    Q_EMIT progress(1.0);
    Q_EMIT finished();
}

void ModelDownload::fail(const DownloadError &error)
{
    closePart();
    // State and error are both set before finished(), because listeners read them from there.
    m_running = false;
    m_error = error;
    Q_EMIT finished();
}

std::optional<DownloadError> ModelDownload::run(const QUrl &base, const QString &folder,
                                                const ModelManifest &manifest,
                                                const std::function<void(double)> &progress,
                                                const std::function<bool()> &cancelled, Options options)
{
    // Makes the download blocking: a local event loop handles the network events on the calling
    // thread until finished() arrives.
    QEventLoop loop;
    ModelDownload download(base, folder, manifest, std::move(options));
    if (progress)
        connect(&download, &ModelDownload::progress, &loop, [&](double f) { progress(f); });
    connect(&download, &ModelDownload::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QTimer poll;
    // The callback is asked every 50 milliseconds on this same thread, so it must return quickly
    // and a cancellation can take about that long to be noticed.
    if (cancelled) {
        connect(&poll, &QTimer::timeout, &download, [&] {
            if (cancelled())
                download.cancel();
        });
        poll.start(50);
    }
    download.start();
    // The run can be over before start() returns, for example when the model is already complete.
    // Entering the loop is then skipped, and the error is read straight away.
    if (download.isRunning())
        loop.exec();
    return download.error();
}
