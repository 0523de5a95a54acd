/*
 * Adds a line to the inherited page that names the channel's plugin and interface, or says why the
 * channel is not available. Fields, settings bytes and apply come from UiDevPageSja.
 */
#include "uidevpagecanbus.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>

UiDevPageCanbus::UiDevPageCanbus(QWidget *parent, int channel, const QString &plugin,
                                 const QString &interfaceName, const QString &problem)
    : UiDevPageSja(parent, channel, QStringLiteral("CANBUS")), m_plugin(plugin), m_interface(interfaceName),
      m_problem(problem)
{
    m_lblInterface = new QLabel(this);
    m_lblInterface->setObjectName(QStringLiteral("m_lblInterface"));
    m_lblInterface->setWordWrap(true);
    m_lblInterface->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The base page fills rows 0 to 3 and stretches row 4. The label takes row 4 across its four
    // columns, so the stretch moves to row 5.
    if (auto *grid = qobject_cast<QGridLayout *>(layout())) {
        grid->setRowStretch(4, 0);
        grid->addWidget(m_lblInterface, 4, 0, 1, 4);
        grid->setRowStretch(5, 1);
    }
    retranslate();
}

void UiDevPageCanbus::retranslate()
{
    if (!m_problem.isEmpty())
        m_lblInterface->setText(tr("Not available: %1").arg(m_problem));
    else
        m_lblInterface->setText(tr("Plugin: %1    Interface: %2").arg(m_plugin, m_interface));
}

void UiDevPageCanbus::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) retranslate();
    UiDevPageSja::changeEvent(event);
}
