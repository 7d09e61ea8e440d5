#pragma once

#include "gateway/StatusRows.h"

#include <QTreeWidget>
#include <vector>

namespace app {

// The status list: two columns, label and value, without a header. Rows are rebuilt whole
// from the shared status rows (GBK). To a screen reader the columns are named, each cell
// reads its own text and is described by its row, "label: value".
class CStatusList final : public QTreeWidget {
    Q_OBJECT

public:
    explicit CStatusList(QWidget* parent = nullptr);

    void ShowRows(const std::vector<gateway::StatusRow>& rows);

    // The rows as shown, "label: value" each, for the accessible name and the tests.
    [[nodiscard]] QStringList RowTexts() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace app
