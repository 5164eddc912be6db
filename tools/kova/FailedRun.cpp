#include "FailedRun.h"

#include "AtomicFile.h"
#include "ReportWriter.h"
#include "ToolError.h"
#include "ToolSession.h"

namespace kova {

int endFailedRun(tools::ToolSession &session, tools::ReportWriter &out, const FailureTexts &texts,
                 const std::string &dataPath, const std::string &reportPath)
{
    try {
        throw;
    } catch (const tools::ToolError &error) {
        session.error(error);
        out.report(error.describe());
        out.both(texts.stopped);
    } catch (const std::exception &error) {
        const tools::ToolError failure(texts.failedPrefix + error.what(), dataPath);
        session.error(failure);
        out.report(failure.describe());
    }
    try {
        tools::writeFileAtomically(reportPath, out.text());
    } catch (const tools::ToolError &error) {
        session.error(error);
    }
    return 1;
}

} // namespace kova
