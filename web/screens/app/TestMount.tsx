// Test-only: a React root of its own at the end of the body, with the
// notifications, for the journey hooks that show a part outside any page.
import type { ReactNode } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { ToastProvider } from '../ui/Toast';

export interface TestMount {
  mount: (node: ReactNode) => void;
  unmount: () => void;
}

/** `marker` names the holder element's data attribute (data-{marker}="1"). */
export function testMount(marker: string): TestMount {
  let root: Root | null = null;
  return {
    mount(node) {
      if (!root) {
        const holder = document.createElement('div');
        holder.setAttribute(`data-${marker}`, '1');
        document.body.appendChild(holder);
        root = createRoot(holder);
      }
      root.render(<ToastProvider>{node}</ToastProvider>);
    },
    unmount() {
      root?.unmount();
      root = null;
    },
  };
}
