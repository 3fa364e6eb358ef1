#pragma once

#include <QLoggingCategory>

// One line per record issued by a run; off unless asked for.
Q_DECLARE_LOGGING_CATEGORY(lcPipeline)
