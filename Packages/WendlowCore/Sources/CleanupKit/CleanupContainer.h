#pragma once

#include "LanguageModel/ChatRequest.h"
#include "LanguageModel/LanguageModelContainer.h"

#include <QString>

#include <functional>
#include <memory>

// A loaded cleanup model as the engine uses it: one chat request in, the whole reply out.
class CleanupContainer
{
public:
    // Loads a model folder; throws the runtime's load error. Never fetches anything.
    using Loader = std::function<std::shared_ptr<CleanupContainer>(const QString &folder)>;

    virtual ~CleanupContainer() = default;

    // Throws the runtime's generation error.
    virtual QString respond(const ChatRequest &request) = 0;

    // The language-model runtime of the LanguageModel kit.
    static Loader runtime(LanguageModelContainer::Options options = {});
};
