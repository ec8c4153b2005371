// SPDX-License-Identifier: GPL-3.0-or-later
#include "MergeHost.h"

// Panes already released are skipped. Nothing may be thrown from here, as an exception leaving a
// destructor ends the program.
TCommandFrame::~TCommandFrame()
{
    try {
        ReleaseAll();
        if (m_busy)
            m_host.SetBusyCursor(false);
    } catch (...) {
        // Already leaving through a failure; the first one is reported.
    }
}

void TCommandFrame::BusyOn()
{
    m_busy = true;
    m_host.SetBusyCursor(true);
}

void TCommandFrame::BusyOff()
{
    m_busy = false;
    m_host.SetBusyCursor(false);
}

void TCommandFrame::Lock(TPaneId pane)
{
    // Marked before the host is called, so that the destructor releases the pane even if LockPane
    // throws.
    m_locked[int(pane)] = true;
    m_host.LockPane(pane);
}

void TCommandFrame::Release(TPaneId pane)
{
    if (!m_locked[int(pane)])
        return;
    m_locked[int(pane)] = false;
    m_host.ReleasePane(pane);
}

void TCommandFrame::ReleaseAll()
{
    Release(TPaneId::RichEdit1);
    Release(TPaneId::RichEdit2);
    Release(TPaneId::RichEdit3);
}
