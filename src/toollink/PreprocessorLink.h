#pragma once

#include "toollink/ToolLink.h"

class QObject;

// The runs of the PELTRIX pre-processor.
class PreprocessorLink : public ToolLink
{
public:
    PreprocessorLink();

    // Stores the text PELTRIX sends in the session's PELTRIX version text, also when empty.
    void queryVersion();
    // Show PELTRIX's information text or its short guide in the output view; messages are
    // owned by owner.
    void showInformation(QObject *owner);
    void showHelp(QObject *owner);
};

extern PreprocessorLink preprocessorLink;
