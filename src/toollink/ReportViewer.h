#pragma once

#include <QString>

// The window that shows a tool's report file read-only, as the window side provides it. The
// tool link knows it only through this interface.
class ReportViewer
{
public:
    virtual ~ReportViewer() = default;

    // Shows the file modally, titled with its name, and returns when the window has closed. A
    // file that cannot be read is the window's own message.
    virtual void showReport(const QString &path) = 0;

protected:
    ReportViewer() = default;
    ReportViewer(const ReportViewer &) = default;
    ReportViewer &operator=(const ReportViewer &) = default;
};
