// The search field across the top of every page: find a feature by the words
// one knows, and open it. Features inside a project ask for the project first
// when none is open.
import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent as ReactKeyboardEvent, type ReactNode } from 'react';
import { Search, X } from 'lucide-react';
import { getBusyLabel } from '../../core/exclusive';
import { applyTerminology } from '../../core/terminology';
import { getProjects } from '../../data/db_projects';
import type { ProjectRecord } from '../../data/records';
import type { Destination } from '../app/navigation';
import type { SearchPaletteProps } from '../app/slots/types';
import { topModalHost } from '../ui/modal_stack';
import { searchFeatures, type FeatureEntry } from './feature_index';
import { createProjectReader } from './project_reader';

export const EMPTY_PROJECTS_MESSAGE = 'まず工事を登録してください。工事一覧を開きました。';
export const PROJECTS_FAILED_MESSAGE = '工事の一覧を読み込めませんでした。探し直してください。';
const NOT_FOUND = '見つかりません。「看板」「名簿」「バックアップ」など、別の言葉で探してください。';
const LOADING = '工事を読み込み中…';

type Choice = { kind: 'features' } | { kind: 'projects'; destination: Destination; projects: ProjectRecord[] | null };

/** Index of the next row with wrap-around; with no rows the first. */
export function wrapIndex(current: number, delta: number, count: number): number {
  if (count <= 0) return 0;
  return (((current + delta) % count) + count) % count;
}

function isOpenKey(e: KeyboardEvent): boolean {
  return (e.ctrlKey || e.metaKey) && !e.altKey && (e.key === 'k' || e.key === 'K');
}

export function SearchPalette({ project, onNavigate, onProject, onEmpty }: SearchPaletteProps) {
  const [query, setQuery] = useState('');
  const [open, setOpen] = useState(false);
  const [active, setActive] = useState(0);
  const [choice, setChoice] = useState<Choice>({ kind: 'features' });
  const [status, setStatus] = useState('');
  const root = useRef<HTMLDivElement>(null);
  const field = useRef<HTMLInputElement>(null);
  const list = useRef<HTMLUListElement>(null);
  const reader = useMemo(() => createProjectReader(getProjects), []);

  const entries = useMemo(() => searchFeatures(query), [query]);
  const inProjects = choice.kind === 'projects';
  const loading = choice.kind === 'projects' && choice.projects === null;
  const rowCount = choice.kind === 'projects' ? (choice.projects?.length ?? 0) : entries.length;

  const close = useCallback(() => {
    reader.cancel();
    setOpen(false);
    // A project read dropped by closing would leave the choice waiting forever.
    setChoice((c) => (c.kind === 'projects' && c.projects === null ? { kind: 'features' } : c));
  }, [reader]);

  const reset = useCallback(() => {
    reader.cancel();
    setOpen(false);
    setQuery('');
    setActive(0);
    setChoice({ kind: 'features' });
  }, [reader]);

  const choose = (entry: FeatureEntry) => {
    setStatus('');
    const destination = entry.destination;
    if (destination.page !== 'projects') {
      reset();
      onNavigate(destination);
      return;
    }
    if (project) {
      reset();
      onProject(project, destination);
      return;
    }
    setChoice({ kind: 'projects', destination, projects: null });
    setActive(0);
    reader.start((outcome) => {
      if (outcome.kind === 'list') {
        setChoice({ kind: 'projects', destination, projects: outcome.projects });
      } else if (outcome.kind === 'empty') {
        reset();
        // The message says the list was opened, so it waits until it was.
        onEmpty(() => setStatus(EMPTY_PROJECTS_MESSAGE));
      } else {
        console.error('工事の一覧を読み込めませんでした', outcome.error);
        setChoice({ kind: 'features' });
        setStatus(PROJECTS_FAILED_MESSAGE);
      }
    });
  };

  const chooseProject = (picked: ProjectRecord) => {
    if (choice.kind !== 'projects') return;
    const destination = choice.destination;
    onProject(picked, destination);
    reset();
  };

  // Ctrl+K / Command+K and Escape, ahead of every other key handler of the window.
  const openRef = useRef(open);
  openRef.current = open;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (isOpenKey(e)) {
        e.preventDefault();
        if (topModalHost() !== null || getBusyLabel() !== null) return;
        // The last search stays readable but selected: what is typed next replaces it.
        field.current?.focus();
        field.current?.select();
        setOpen(true);
        return;
      }
      if (e.key === 'Escape' && openRef.current) {
        e.preventDefault();
        e.stopImmediatePropagation();
        close();
        field.current?.focus();
      }
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [close]);

  // A pointer press outside the palette closes the list.
  useEffect(() => {
    if (!open) return;
    const onPointer = (e: PointerEvent) => {
      if (root.current && e.target instanceof Node && !root.current.contains(e.target)) close();
    };
    document.addEventListener('pointerdown', onPointer, true);
    return () => document.removeEventListener('pointerdown', onPointer, true);
  }, [open, close]);

  useEffect(() => {
    if (!open) return;
    document.getElementById(`feature-result-${active}`)?.scrollIntoView({ block: 'nearest' });
  }, [open, active, entries, choice]);

  const onFieldKey = (e: ReactKeyboardEvent<HTMLInputElement>) => {
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      setOpen(true);
      setActive((i) => wrapIndex(i, e.key === 'ArrowDown' ? 1 : -1, rowCount));
      return;
    }
    if (e.key === 'Enter') {
      if (!open || loading) return;
      e.preventDefault();
      if (choice.kind === 'projects') {
        const picked = choice.projects?.[active];
        if (picked) chooseProject(picked);
      } else {
        const entry = entries[active];
        if (entry) choose(entry);
      }
    }
  };

  const showRows = open && rowCount > 0 && !loading;
  return (
    <div ref={root} className="relative border-b border-gray-200 bg-white px-6 py-2">
      <div className="flex max-w-3xl items-center gap-2">
        <label htmlFor="feature-search" className="shrink-0 text-sm font-medium text-gray-700">
          探す
        </label>
        <div className="relative min-w-0 flex-1">
          <Search className="pointer-events-none absolute top-1/2 left-2 h-4 w-4 -translate-y-1/2 text-gray-500" aria-hidden />
          <input
            ref={field}
            id="feature-search"
            type="text"
            role="combobox"
            aria-expanded={open}
            aria-controls="feature-results"
            aria-autocomplete="list"
            aria-activedescendant={showRows ? `feature-result-${active}` : undefined}
            autoComplete="off"
            placeholder="機能・書類を探す（Ctrl+K）"
            className="w-full rounded-md border border-gray-300 py-1.5 pr-2 pl-8 text-sm focus:border-green-600 focus:ring-1 focus:ring-green-600 focus:outline-none"
            value={query}
            onFocus={() => setOpen(true)}
            onChange={(e) => {
              reader.cancel();
              setQuery(e.target.value);
              setChoice({ kind: 'features' });
              setActive(0);
              setOpen(true);
              setStatus('');
            }}
            onKeyDown={onFieldKey}
          />
        </div>
      </div>
      <p role="status" className="max-w-3xl text-xs text-amber-800">
        {status === '' ? '' : applyTerminology(status)}
      </p>
      {open && (
        <div className="absolute top-full right-6 left-6 z-30 mt-1 max-w-3xl rounded-lg border border-gray-200 bg-white shadow-lg" data-feature-panel>
          {inProjects && <p className="border-b border-gray-100 px-3 py-2 text-sm font-bold text-gray-900">工事を選んでください</p>}
          {loading && <p className="px-3 py-2 text-sm text-gray-600">{LOADING}</p>}
          {!inProjects && entries.length === 0 && <p className="px-3 py-2 text-sm text-gray-700">{NOT_FOUND}</p>}
          <ul ref={list} id="feature-results" role="listbox" aria-label={inProjects ? '工事の候補' : '機能の候補'} className="max-h-80 overflow-y-auto py-1">
            {choice.kind === 'projects'
              ? (choice.projects ?? []).map((p, index) => (
                  <Row key={String(p.id)} index={index} active={index === active} onActive={setActive} onChoose={() => chooseProject(p)}>
                    <span className="font-medium break-words">{p.project_name || '（工事名なし）'}</span>
                  </Row>
                ))
              : entries.map((entry, index) => (
                  <Row key={entry.id} index={index} active={index === active} onActive={setActive} onChoose={() => choose(entry)}>
                    <span className="font-bold">{entry.label}</span>
                    <span className="ml-2 text-xs text-gray-600">{entry.description}</span>
                  </Row>
                ))}
          </ul>
          <div className="flex justify-end border-t border-gray-100 px-3 py-1.5">
            <button type="button" className="inline-flex items-center gap-1 text-xs text-gray-700 hover:underline" onClick={close}>
              <X className="h-3.5 w-3.5" aria-hidden />
              閉じる（Esc）
            </button>
          </div>
        </div>
      )}
    </div>
  );
}

function Row({
  index,
  active,
  onActive,
  onChoose,
  children,
}: {
  index: number;
  active: boolean;
  onActive: (index: number) => void;
  onChoose: () => void;
  children: ReactNode;
}) {
  return (
    // The option itself is what is pressed: a button inside an option is a second control the
    // listbox does not announce. The press keeps the focus in the field, which drives the list.
    <li
      id={`feature-result-${index}`}
      role="option"
      aria-selected={active}
      tabIndex={-1}
      className={`block w-full cursor-pointer px-3 py-1.5 text-left text-sm ${active ? 'bg-green-50 text-green-900' : 'text-gray-900 hover:bg-gray-50'}`}
      onMouseDown={(e) => e.preventDefault()}
      onMouseEnter={() => onActive(index)}
      onClick={onChoose}
      onKeyDown={(e) => {
        if (e.key === 'Enter') onChoose();
      }}
    >
      {children}
    </li>
  );
}
