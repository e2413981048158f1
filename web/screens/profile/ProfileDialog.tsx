// The dialogs of the profile screens. Until the application's one modal layer
// lands, this keeps its contract: focus moves in on open, Tab stays inside,
// Escape closes when allowed, focus returns to the opener.
// TODO(modal): replace by web/screens/ui/Modal.tsx once it is on main.
import { useEffect, useRef, type ReactNode } from 'react';
import { useEscapeKey } from '../ui/escape';
import { LAYER_MODAL } from '../ui/layers';

export function ProfileDialog({ titleId, title, onClose, children, wide = false }: { titleId: string; title: string; onClose: (() => void) | null; children: ReactNode; wide?: boolean }) {
  const box = useRef<HTMLDivElement>(null);
  useEscapeKey(onClose !== null, () => onClose?.());
  useEffect(() => {
    const opener = document.activeElement as HTMLElement | null;
    const first = box.current?.querySelector<HTMLElement>('button:not([disabled]), input, select, textarea');
    (first ?? box.current)?.focus();
    return () => opener?.focus?.();
  }, []);
  const onKeyDown = (e: React.KeyboardEvent) => {
    if (e.key !== 'Tab' || !box.current) return;
    const items = [...box.current.querySelectorAll<HTMLElement>('button:not([disabled]), input:not([disabled]), select, textarea, a[href]')];
    if (items.length === 0) return;
    const [first, last] = [items[0], items[items.length - 1]];
    if (e.shiftKey && document.activeElement === first) {
      e.preventDefault();
      last.focus();
    } else if (!e.shiftKey && document.activeElement === last) {
      e.preventDefault();
      first.focus();
    }
  };
  return (
    <div className={`fixed inset-0 ${LAYER_MODAL} flex items-center justify-center p-4`}>
      <div className="absolute inset-0 bg-black/40" />
      <div
        ref={box}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
        onKeyDown={onKeyDown}
        className={`relative max-h-[90vh] w-full overflow-y-auto rounded-xl bg-white p-6 shadow-2xl ${wide ? 'max-w-3xl' : 'max-w-lg'}`}
      >
        <h2 id={titleId} className="mb-3 text-base font-bold text-gray-900">
          {title}
        </h2>
        {children}
      </div>
    </div>
  );
}
