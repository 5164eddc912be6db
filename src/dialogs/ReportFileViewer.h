#pragma once

#include "toollink/ReportViewer.h"

// Shows a tool's report in the text file viewer, read-only and without an owner of its own.
class ReportFileViewer : public ReportViewer
{
public:
    void showReport(const QString &path) override;
};
