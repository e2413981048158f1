// Buttons carry a data-action role that decides their colours.
export type ButtonAction = 'primary' | 'secondary' | 'danger' | 'link' | 'navigation';

const BASE = 'inline-flex items-center justify-center gap-1.5 rounded-md text-sm font-medium disabled:cursor-not-allowed disabled:opacity-50';

const BY_ACTION: Record<ButtonAction, string> = {
  primary: `${BASE} bg-green-700 px-4 py-2 text-white hover:bg-green-800`,
  secondary: `${BASE} border border-gray-300 bg-white px-4 py-2 text-gray-800 hover:bg-gray-50`,
  danger: `${BASE} bg-red-600 px-4 py-2 text-white hover:bg-red-700`,
  link: 'inline-flex items-center gap-1 text-sm text-blue-700 underline-offset-2 hover:underline disabled:opacity-50',
  navigation: 'flex w-full items-center gap-2 rounded-md px-3 py-2 text-left text-sm',
};

/** Props for a button of the given role: its data-action and its classes. */
export function action(role: ButtonAction, extra = ''): { 'data-action': ButtonAction; className: string } {
  return { 'data-action': role, className: extra ? `${BY_ACTION[role]} ${extra}` : BY_ACTION[role] };
}
