// Test host only: opens the fixed-items editor in a root of its own, until the documents tab offers the button.
// The root stays mounted after the editor closes, so its toasts stay on screen.
import { useEffect, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { ToastProvider } from '../ui/Toast';
import { FixedItemsEditor } from './FixedItemsEditor';

let openEditor: (() => void) | null = null;
let pending = false;

function TestEditorHost() {
  const [open, setOpen] = useState(pending);
  useEffect(() => {
    openEditor = () => setOpen(true);
    pending = false;
    return () => {
      openEditor = null;
    };
  }, []);
  return <ToastProvider>{open && <FixedItemsEditor onClose={() => setOpen(false)} />}</ToastProvider>;
}

export function openFixedItemsEditorForTest(): void {
  if (openEditor) {
    openEditor();
    return;
  }
  pending = true;
  const host = document.createElement('div');
  host.dataset.testid = 'fixed-items-test-root';
  document.body.appendChild(host);
  createRoot(host).render(<TestEditorHost />);
}
