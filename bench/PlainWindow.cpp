// The anchor of the desktop program's figures: a plain Qt Widgets window with the same kind
// of content as the main window (Chinese labels, two edit boxes, a check box, six buttons
// and a two-column list), in a program that links nothing but Qt Widgets. It prints the
// wall-clock time (CLOCK_REALTIME, nanoseconds) of its first paint and ends, or with
// --stay keeps running (for its memory), or with --empty shows an empty window instead.
#include "bench/FirstPaintWatch.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <cstring>
#include <memory>

namespace {

std::unique_ptr<QWidget> PlainWindow() {
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(QStringLiteral("校园网IP网关认证"));
    auto* grid = new QGridLayout(window.get());
    grid->addWidget(new QLabel(QStringLiteral("用户名:")), 0, 0);
    auto* user = new QComboBox;
    user->setEditable(true);
    grid->addWidget(user, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("密码:")), 1, 0);
    auto* password = new QLineEdit;
    password->setEchoMode(QLineEdit::Password);
    grid->addWidget(password, 1, 1, 1, 2);
    grid->addWidget(new QCheckBox(QStringLiteral("记住我的密码")), 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("删除本账号信息")), 2, 2);
    auto* group = new QGroupBox(QStringLiteral("连接信息"));
    auto* list = new QTreeWidget;
    list->setColumnCount(2);
    list->setHeaderHidden(true);
    for (const char* row : {"状态", "用户名", "当前地址", "包月状态", "已用时长", "访问范围",
                            "当前连接", "余额", "注意交费"}) {
        list->addTopLevelItem(
            new QTreeWidgetItem({QString::fromUtf8(row), QStringLiteral("免费地址、收费地址")}));
    }
    (new QGridLayout(group))->addWidget(list);
    grid->addWidget(group, 3, 0, 1, 3);
    int column = 0;
    for (const char* text : {"连接", "断开所有连接", "断开连接", "帮助", "检查更新", "退出"}) {
        grid->addWidget(new QPushButton(QString::fromUtf8(text)), 4 + column / 3, column % 3);
        ++column;
    }
    return window;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const auto given = [argc, argv](const char* option) {
        return argc > 1 && std::strcmp(argv[1], option) == 0;
    };
    CFirstPaintWatch watch(given("--stay"));
    std::unique_ptr<QWidget> window =
        given("--empty") ? std::make_unique<QWidget>() : PlainWindow();
    window->installEventFilter(&watch);
    window->show();
    return QApplication::exec();
}
