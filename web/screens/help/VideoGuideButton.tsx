// The button that opens the video guide, in the help dialogs and in the sidebar.
import { useRef, useState, type MouseEvent } from 'react';
import { ExternalLink, PlayCircle } from 'lucide-react';
import { action } from '../ui/buttons';
import { useToast } from '../ui/Toast';
import { openVideoGuide, VIDEO_GUIDE_FAILED } from './video_guide';
import { wording } from '../../core/terminology';

export interface VideoGuideButtonProps {
  variant?: 'light' | 'sidebar';
}

const LABEL = '操作解説動画を見る';

export function VideoGuideButton({ variant = 'light' }: VideoGuideButtonProps) {
  const { toast } = useToast();
  // A ref, not only state: the second click of a double click arrives before React re-renders the disabled button.
  const running = useRef(false);
  const [busy, setBusy] = useState(false);

  const press = async (e: MouseEvent<HTMLButtonElement>) => {
    // The second click of a double click (detail 2) is the same request; a
    // quick host would otherwise have answered the first and open a second tab.
    if (running.current || e.detail > 1) return;
    running.current = true;
    setBusy(true);
    try {
      if (!(await openVideoGuide())) toast(wording(VIDEO_GUIDE_FAILED), 'error');
    } finally {
      running.current = false;
      setBusy(false);
    }
  };

  if (variant === 'sidebar') {
    return (
      <div>
        <button
          type="button"
          data-action="navigation"
          disabled={busy}
          onClick={(e) => void press(e)}
          className="flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-left text-green-100 hover:bg-green-800 disabled:opacity-50"
        >
          <PlayCircle className="h-4 w-4 shrink-0" aria-hidden />
          <span className="flex-1">{LABEL}</span>
          <ExternalLink className="h-3.5 w-3.5 shrink-0" aria-hidden />
        </button>
        <p className="px-2 text-green-300">ブラウザで当社サイトを開きます</p>
      </div>
    );
  }
  return (
    <div className="flex flex-wrap items-center gap-x-3 gap-y-1">
      <button type="button" {...action('secondary')} disabled={busy} onClick={(e) => void press(e)}>
        <PlayCircle className="h-4 w-4" aria-hidden />
        {LABEL}
        <ExternalLink className="h-3.5 w-3.5" aria-hidden />
      </button>
      <span className="text-xs text-gray-500">ブラウザで当社サイトの製品ページを開きます（押したときだけ・入力したデータは送信しません）</span>
    </div>
  );
}
