/*
 * Adapts the language-model runtime to the interface the engine uses: the loader loads a folder
 * and wraps the result, and each request is passed straight on.
 */
#include "CleanupContainer.h"

namespace {

class RuntimeContainer final : public CleanupContainer
{
public:
    explicit RuntimeContainer(std::unique_ptr<LanguageModelContainer> model) : m_model(std::move(model)) {}

    QString respond(const ChatRequest &request) override { return m_model->respond(request); }

private:
    std::unique_ptr<LanguageModelContainer> m_model;
};

} // namespace

CleanupContainer::Loader CleanupContainer::runtime(LanguageModelContainer::Options options)
{
    // The options are copied into the loader, so later loads use them too.
    return [options](const QString &folder) -> std::shared_ptr<CleanupContainer> {
        return std::make_shared<RuntimeContainer>(LanguageModelContainer::load(folder, options));
    };
}
