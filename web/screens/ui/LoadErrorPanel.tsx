// Shown by a page whose first load failed.
import { RefreshCw, TriangleAlert } from 'lucide-react';
import { action } from './buttons';
import { ui, type UiText } from '../../core/terminology';

/**
 * `level` is the title's heading level: a page's own title (1), or a part of a
 * page such as a project tab or a panel (2, 3), below the page's heading.
 */
export function LoadErrorPanel({ title, message, onRetry, level = 1 }: { title: string; message: UiText; onRetry: () => void; level?: 1 | 2 | 3 }) {
  const Heading = level === 1 ? 'h1' : level === 2 ? 'h2' : 'h3';
  return (
    <div className="space-y-4">
      <Heading className={`${level === 1 ? 'text-xl' : 'text-base'} font-bold text-gray-900`}>{title}</Heading>
      <div role="alert" className="flex gap-3 rounded-lg border border-red-300 bg-red-50 p-4 text-sm text-red-900">
        <TriangleAlert className="h-5 w-5 shrink-0 text-red-600" aria-hidden />
        <div className="space-y-2">
          <p className="font-bold">{ui`${title}を読み込めませんでした。登録したデータは消えていません。`}</p>
          <p className="whitespace-pre-wrap break-words">{message}</p>
          <p>
            「読み直す」を押してください。何度も失敗するときは、アプリを閉じて開き直してください（それでも直らなければ［設定とデータ］→［バックアップと復元］で控えを確かめます）。
          </p>
          <button type="button" {...action('secondary')} onClick={onRetry}>
            <RefreshCw className="h-4 w-4" aria-hidden />
            読み直す
          </button>
        </div>
      </div>
    </div>
  );
}
