#pragma once

#include "ChatPrompt.h"
#include "GenerationSettings.h"

#include <QList>
#include <QString>

// One chat request: the system instruction, earlier turns shown as examples (alternating user
// and assistant messages), the user's message and the generation settings. The instruction
// and the examples form the prefix whose key/value state the container keeps between requests.
struct ChatRequest
{
    QString systemInstruction;
    QList<ChatMessage> examples;
    QString userMessage;
    // The text the reply is expected to repeat for the most part (a dictation to clean): decoding
    // checks its tokens as proposals. Empty: the user message's.
    QString replyDraft;
    GenerationSettings settings;
};
