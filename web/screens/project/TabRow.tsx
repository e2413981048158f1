// A row of tabs taken by the usual keys: arrows move and select, Home and End
// jump to the ends; only the selected tab is in the Tab order.
import { useRef, type KeyboardEvent } from 'react';

export interface TabEntry {
  id: string;
  label: string;
}

export function TabRow({
  label,
  tabs,
  selected,
  onSelect,
  idPrefix,
  panelPrefix,
  small = false,
}: {
  label: string;
  tabs: readonly TabEntry[];
  selected: string;
  onSelect: (id: string) => void;
  idPrefix: string;
  panelPrefix: string;
  small?: boolean;
}) {
  const row = useRef<HTMLDivElement>(null);
  const onKeyDown = (e: KeyboardEvent) => {
    const i = tabs.findIndex((t) => t.id === selected);
    let next = -1;
    if (e.key === 'ArrowRight') next = (i + 1) % tabs.length;
    else if (e.key === 'ArrowLeft') next = (i - 1 + tabs.length) % tabs.length;
    else if (e.key === 'Home') next = 0;
    else if (e.key === 'End') next = tabs.length - 1;
    if (next < 0) return;
    e.preventDefault();
    const id = tabs[next].id;
    onSelect(id);
    row.current?.querySelector<HTMLElement>(`#${CSS.escape(`${idPrefix}${id}`)}`)?.focus();
  };
  return (
    <div ref={row} role="tablist" aria-label={label} className={`flex flex-wrap gap-1 border-b border-gray-200 ${small ? '' : 'mb-4'}`}>
      {tabs.map((t) => {
        const on = t.id === selected;
        return (
          <button
            key={t.id}
            type="button"
            role="tab"
            id={`${idPrefix}${t.id}`}
            aria-controls={`${panelPrefix}${t.id}`}
            aria-selected={on}
            tabIndex={on ? 0 : -1}
            className={`-mb-px rounded-t-md border px-3 ${small ? 'py-1.5 text-sm' : 'py-2 text-sm font-medium'} ${
              on ? 'border-gray-200 border-b-white bg-white text-blue-800' : 'border-transparent text-gray-600 hover:bg-gray-100 hover:text-gray-900'
            }`}
            onClick={() => onSelect(t.id)}
            onKeyDown={onKeyDown}
          >
            {t.label}
          </button>
        );
      })}
    </div>
  );
}
