// A searchable catalogue of cards; a card opens its editor in place. Editors
// once opened stay mounted (hidden and inert) so their inputs survive going
// back to the list; only the visible one is active and hears Escape.
import { useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { filterCatalogue, type CatalogueGroup, type CatalogueItem } from '../../output/sign_catalogue';
import { action } from '../ui/buttons';
import { EscapeEnabledContext, useEscapeKey } from '../ui/escape';

export interface OutputPickerProps {
  items: readonly CatalogueItem[];
  groups: readonly CatalogueGroup[];
  active: boolean;
  revision: number;
  /** The sample picture of a card, or nothing. */
  thumbnail?: (item: CatalogueItem, active: boolean, revision: number) => ReactNode;
  editor: (item: CatalogueItem, active: boolean) => ReactNode;
}

export const EDITED_MARK = '・編集中の内容あり';
export const NOTHING_FOUND_TEXT = '見つかりません。別の名前や「すべて」で探してください。';

function EditorFrame({ visible, onBack, children }: { visible: boolean; onBack: () => void; children: ReactNode }) {
  const ref = useRef<HTMLDivElement>(null);
  useEscapeKey(visible, onBack);
  useEffect(() => {
    if (!visible) return;
    ref.current?.scrollIntoView?.({ block: 'start' });
    // Focus goes to the editor's heading, so a screen reader starts there and Tab continues into the form.
    const heading = ref.current?.querySelector<HTMLElement>('[data-editor-heading]') ?? ref.current?.querySelector<HTMLElement>('h2, h3');
    if (heading && !heading.hasAttribute('tabindex')) heading.setAttribute('tabindex', '-1');
    heading?.focus();
  }, [visible]);
  return (
    <div ref={ref} hidden={!visible} inert={!visible} data-output-editor>
      <EscapeEnabledContext.Provider value={visible}>
        <button type="button" {...action('link', 'mb-3')} onClick={onBack}>
          ← 一覧へ戻る（編集内容は残ります）
        </button>
        {children}
      </EscapeEnabledContext.Provider>
    </div>
  );
}

export function OutputPicker({ items, groups, active, revision, thumbnail, editor }: OutputPickerProps) {
  const [query, setQuery] = useState('');
  const [group, setGroup] = useState<string | null>(null);
  // The items whose editors were opened, as they were then: an editor stays
  // (with its message) even when its item leaves the list, as a deleted preset does.
  const [opened, setOpened] = useState<CatalogueItem[]>([]);
  const [shown, setShown] = useState<string | null>(null);
  const cards = useRef(new Map<string, HTMLButtonElement>());
  const returnTo = useRef<string | null>(null);

  const filtered = useMemo(() => filterCatalogue(items, group, query), [items, group, query]);
  const withItems = groups.filter((g) => items.some((i) => i.group === g.id));

  useEffect(() => {
    if (shown !== null || returnTo.current === null) return;
    cards.current.get(returnTo.current)?.focus();
    returnTo.current = null;
  }, [shown]);

  const open = (item: CatalogueItem) => {
    setOpened((list) => (list.some((i) => i.id === item.id) ? list : [...list, item]));
    setShown(item.id);
  };
  const back = () => {
    returnTo.current = shown;
    setShown(null);
  };

  return (
    <div className="space-y-4" data-output-picker>
      <div hidden={shown !== null} inert={shown !== null} className="space-y-4">
        <div className="flex flex-wrap items-end gap-3">
          <label className="flex flex-col text-sm text-gray-700">
            この一覧から探す
            <input
              type="search"
              className="mt-1 w-64 rounded-md border border-gray-300 px-3 py-2 text-sm"
              placeholder="名前で絞り込む"
              value={query}
              onChange={(e) => setQuery(e.target.value)}
            />
          </label>
          <div className="flex flex-wrap gap-2" role="group" aria-label="種類で絞り込む">
            <button
              type="button"
              {...action('secondary', group === null ? 'border-green-700 bg-green-50' : '')}
              aria-pressed={group === null}
              onClick={() => setGroup(null)}
            >
              すべて
            </button>
            {withItems.map((g) => (
              <button
                key={g.id}
                type="button"
                {...action('secondary', group === g.id ? 'border-green-700 bg-green-50' : '')}
                aria-pressed={group === g.id}
                onClick={() => setGroup(g.id)}
              >
                {g.label}
              </button>
            ))}
          </div>
        </div>
        {filtered.length === 0 && <p className="text-sm text-gray-600">{NOTHING_FOUND_TEXT}</p>}
        {groups.map((g) => {
          const inGroup = filtered.filter((i) => i.group === g.id);
          if (inGroup.length === 0) return null;
          return (
            <section key={g.id} aria-labelledby={`output-group-${g.id}`} className="space-y-2">
              <h3 id={`output-group-${g.id}`} className="text-sm font-bold text-gray-800">
                {g.label}
              </h3>
              <ul className="grid grid-cols-[repeat(auto-fill,minmax(11rem,1fr))] gap-3">
                {inGroup.map((item) => (
                  <li key={item.id}>
                    <button
                      type="button"
                      data-card={item.id}
                      ref={(el) => {
                        if (el) cards.current.set(item.id, el);
                        else cards.current.delete(item.id);
                      }}
                      className="flex h-full w-full flex-col gap-1 rounded-lg border border-gray-200 bg-white p-2 text-left hover:border-green-600 hover:bg-green-50 focus-visible:outline-2 focus-visible:outline-green-700"
                      onClick={() => open(item)}
                    >
                      {thumbnail && (
                        <span className="flex h-28 items-center justify-center overflow-hidden rounded bg-gray-50">
                          {thumbnail(item, active && shown === null, revision)}
                        </span>
                      )}
                      <span className="text-sm font-medium wrap-anywhere text-gray-900">{item.title}</span>
                      <span className="text-xs text-gray-600">
                        {item.paper}
                        {opened.some((i) => i.id === item.id) && <span className="text-amber-700">{EDITED_MARK}</span>}
                      </span>
                    </button>
                  </li>
                ))}
              </ul>
            </section>
          );
        })}
      </div>
      {opened.map((item) => {
        const visible = shown === item.id;
        return (
          <EditorFrame key={item.id} visible={visible} onBack={back}>
            {editor(item, active && visible)}
          </EditorFrame>
        );
      })}
    </div>
  );
}
