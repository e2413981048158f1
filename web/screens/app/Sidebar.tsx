// The dark green navigation column.
import { useEffect, useState } from 'react';
import { FileText } from 'lucide-react';
import { getVersion } from '../../host/app';
import { TermsViewer } from './consent/TermsViewer';
import type { PageId } from './navigation';
import { SIDEBAR_ICONS, SIDEBAR_ITEMS } from './sidebar_items';
import { useActionCount } from './slots/action_count';
import { VideoGuideButton } from './slots/video_guide_button';

export interface SidebarProps {
  currentPage: PageId;
  onNavigate: (page: PageId) => void;
}

function CountBadge({ count }: { count: number | null }) {
  if (typeof count !== 'number' || !(count > 0)) return null;
  return (
    <span aria-label={`今日やること ${count}件`} className="ml-auto rounded-full bg-orange-700 px-1.5 text-xs leading-5 font-bold text-white">
      {count}
    </span>
  );
}

// A white ring: well over 3:1 against the dark menu and its highlighted item.
const FOCUS = 'focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-white';

export function Sidebar({ currentPage, onNavigate }: SidebarProps) {
  const count = useActionCount(currentPage);
  const [termsOpen, setTermsOpen] = useState(false);
  const [version, setVersion] = useState<string | null>(null);
  useEffect(() => {
    getVersion()
      .then(setVersion)
      .catch((e) => console.warn('[Sidebar] version', e));
  }, []);

  return (
    <aside className="flex w-56 shrink-0 flex-col bg-green-900 text-green-50" aria-label="メニュー">
      <div className="flex items-center gap-3 px-4 py-5">
        <img src="/calverond.svg" alt="Calverond" className="h-9 w-9" />
        <div>
          <p className="text-lg leading-tight font-bold text-white">Calverond</p>
          <p className="text-xs text-green-200">安全書類自動作成</p>
        </div>
      </div>
      <nav className="flex-1 space-y-1 px-2">
        {SIDEBAR_ITEMS.map((item) => {
          const Icon = SIDEBAR_ICONS[item.id];
          const current = item.id === currentPage;
          return (
            <button
              key={item.id}
              type="button"
              data-action="navigation"
              aria-current={current ? 'page' : undefined}
              onClick={() => onNavigate(item.id)}
              className={`relative flex w-full items-center gap-2 rounded-md px-3 py-2 text-left text-sm ${FOCUS} ${current ? 'bg-green-700 font-bold text-white' : 'text-green-100 hover:bg-green-800'}`}
            >
              <Icon className="h-4 w-4 shrink-0" aria-hidden />
              <span>{item.label}</span>
              {item.id === 'dashboard' && <CountBadge count={count} />}
              {current && <span className="absolute top-1 right-0 bottom-1 w-1 rounded-l bg-white" aria-hidden />}
            </button>
          );
        })}
      </nav>
      <div className="space-y-2 px-3 py-4 text-xs">
        <VideoGuideButton variant="sidebar" />
        <button
          type="button"
          data-action="navigation"
          onClick={() => setTermsOpen(true)}
          className={`flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-left text-green-100 hover:bg-green-800 ${FOCUS}`}
        >
          <FileText className="h-4 w-4" aria-hidden />
          利用規約を読む
        </button>
        {version !== null && <p className="px-2 text-green-300">v{version}</p>}
      </div>
      <TermsViewer open={termsOpen} onClose={() => setTermsOpen(false)} />
    </aside>
  );
}

/** Shown when the sidebar itself fails: plain entries, tried again after any page change. */
export function SidebarFallback({ currentPage, onNavigate }: SidebarProps) {
  const count = useActionCount(currentPage);
  return (
    <aside className="flex w-56 shrink-0 flex-col bg-green-900 text-green-50" aria-label="メニュー">
      <p className="px-4 py-5 text-lg font-bold text-white">Calverond</p>
      <nav className="flex-1 space-y-1 px-2">
        {SIDEBAR_ITEMS.map((item) => (
          <button
            key={item.id}
            type="button"
            data-action="navigation"
            aria-current={item.id === currentPage ? 'page' : undefined}
            onClick={() => onNavigate(item.id)}
            className={`flex w-full items-center gap-2 rounded-md px-3 py-2 text-left text-sm ${FOCUS} ${item.id === currentPage ? 'bg-green-700 font-bold text-white' : 'text-green-100 hover:bg-green-800'}`}
          >
            <span>{item.label}</span>
            {item.id === 'dashboard' && <CountBadge count={count} />}
          </button>
        ))}
      </nav>
      <p className="px-4 py-4 text-xs text-green-200">メニューの一部を表示できませんでした。画面を移ると、もう一度表示します。</p>
    </aside>
  );
}
